/*
 * Swaps a critical-error handler into the slot around file services and turns errno results into
 * status codes.
 */
#include "dos/service_frame.h"

#include "dos/dos_error.h"

namespace grpaudit::dos {

void ServiceFrame::EnterService() {
  // A repeated entry must not save this frame's own handler as the previous one.
  if (!installed_) {
    savedCriticalHandler_ = slot_.Get();
    slot_.Set(&handler_);
    installed_ = true;
  }
  criticalCode_ = 0;
}

void ServiceFrame::LeaveService() {
  if (!installed_) return;
  slot_.Set(savedCriticalHandler_);
  savedCriticalHandler_ = nullptr;
  installed_ = false;
}

std::int16_t ServiceFrame::CheckDosResult(int error) {
  if (error != 0) {
    if (IsDeviceError(error)) slot_.Raise(CriticalCodeForErrno(error));
    return static_cast<std::int16_t>(256 + DosErrorForErrno(error));
  }
  return criticalCode_;
}

}  // namespace grpaudit::dos

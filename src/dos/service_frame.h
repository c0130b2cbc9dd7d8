#pragma once
// The frame that every DOS-style file service runs in. While a service runs,
// the program's own critical-error handler is in the slot, so a device error
// never reaches whoever was installed before; it is recorded and the request
// fails. Outside a service the previous handler is in force again.

#include <cstdint>

#include "dos/critical_error_slot.h"

namespace grpaudit::dos {

class ServiceFrame {
 public:
  explicit ServiceFrame(CriticalErrorSlot& slot) : slot_(slot) {}
  ServiceFrame(const ServiceFrame&) = delete;
  ServiceFrame& operator=(const ServiceFrame&) = delete;

  // Installs the program's handler (saving the one in force) unless it is in
  // place already, and clears the recorded critical code.
  void EnterService();
  // Puts the saved handler back, if the program's is installed.
  void LeaveService();
  // The status of one request from its errno result: 0 success, 256 + the
  // DOS error code on failure. A device error first goes to the installed
  // handler and fails as DOS error 83 (status 339). A request that succeeded
  // after a recorded critical error reports that code (1-12).
  std::int16_t CheckDosResult(int error);

  // Before each further request of the same service call.
  void ClearCriticalCode() { criticalCode_ = 0; }
  // 0, or the critical-error code recorded since the last clear.
  std::int16_t CriticalCode() const { return criticalCode_; }

  // Runs EnterService now and LeaveService on every way out of the scope.
  class Scope {
   public:
    explicit Scope(ServiceFrame& frame) : frame_(frame) { frame_.EnterService(); }
    ~Scope() { frame_.LeaveService(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ServiceFrame& frame_;
  };

 private:
  class ProgramHandler final : public CriticalErrorHandler {
   public:
    explicit ProgramHandler(ServiceFrame& frame) : frame_(frame) {}
    void OnCriticalError(int code) override {
      frame_.criticalCode_ = static_cast<std::int16_t>(code & 0xFF);
    }

   private:
    ServiceFrame& frame_;
  };

  CriticalErrorSlot& slot_;
  ProgramHandler handler_{*this};
  bool installed_ = false;
  CriticalErrorHandler* savedCriticalHandler_ = nullptr;
  std::int16_t criticalCode_ = 0;
};

}  // namespace grpaudit::dos

#pragma once
// The host's stand-in for DOS's critical-error vector: the one place that a
// device error met during a request reports to. Whoever is installed hears
// the critical-error code; the request itself then fails.

namespace grpaudit::dos {

class CriticalErrorHandler {
 public:
  virtual ~CriticalErrorHandler() = default;
  // Called during a request that met a device error (2 drive not ready,
  // 11 read fault, 12 general failure). The request fails afterwards.
  virtual void OnCriticalError(int code) = 0;
};

class CriticalErrorSlot {
 public:
  // The handler in force; nullptr when none is installed.
  CriticalErrorHandler* Get() const { return handler_; }
  void Set(CriticalErrorHandler* handler) { handler_ = handler; }
  // A device error: the installed handler, if any, hears `code`.
  void Raise(int code) const {
    if (handler_ != nullptr) handler_->OnCriticalError(code);
  }

 private:
  CriticalErrorHandler* handler_ = nullptr;
};

}  // namespace grpaudit::dos

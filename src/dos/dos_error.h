#pragma once
// How host errno values are seen by the rest of the program.

#include <cstdint>

#include "platform/host_errors.h"

namespace grpaudit::dos {

// The failure number with which a failing text-file operation (log read,
// report write) enters the error trap. Unknown errors give 57.
std::int16_t FailureNumberForErrno(int error);

// The DOS error code (2 file not found, 5 access denied, ...) for an errno
// value; a service reports it as status 256 + code. Device errors give 83
// (what DOS's critical-error handler fails a request with), kInvalidDrive 15.
// Unknown errors give 31 (general failure).
int DosErrorForErrno(int error);

// True for the errno values that DOS would have reported as a critical
// (device) error rather than as an ordinary error code.
bool IsDeviceError(int error);

}  // namespace grpaudit::dos

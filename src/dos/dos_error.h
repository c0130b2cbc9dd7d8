#pragma once
// How host errno values are seen by the rest of the program.

#include <cstdint>

namespace grpaudit::dos {

// errno-style result for a drive letter the host does not have (DOS error 15).
inline constexpr int kInvalidDrive = -15;
// errno-style results that standard errno has no name for; each platform
// turns its own codes into them. No medium in the drive (a drive not ready),
// and a medium of the wrong type.
inline constexpr int kNoMedium = -2;
inline constexpr int kWrongMedium = -3;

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

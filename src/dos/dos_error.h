#pragma once
// How host errno values are seen by the rest of the program. A platform
// call's errno result turns into the DOS program's numbers here alone:
//   - a file or directory service's status, ECode (CheckDosResult), which
//     the service hands back through its status argument;
//   - the failure number of a text-file operation (FailureNumberForErrno),
//     which the caller throws as Failure::Platform.

#include <cstdint>

#include "platform/host_errors.h"

namespace grpaudit::dos {

// The status a service reports for DOS error code `dosCode`: 256 + the code.
constexpr std::int16_t DosStatus(int dosCode) { return static_cast<std::int16_t>(256 + dosCode); }

// The status of one service request from its errno result: 0 success, or
// DosStatus of the DOS error code (2 file not found, 3 path not found, 4 too
// many open files, 5 access denied, 6 invalid handle, 8 out of memory, 15
// for kInvalidDrive, 31 general failure for anything else). A device error
// fails the request as DOS error 83 (status 339), as DOS's critical-error
// handler would have failed it.
std::int16_t CheckDosResult(int error);

// The failure number with which a failing text-file operation (log read,
// report write) enters the error trap. Unknown errors give 57.
std::int16_t FailureNumberForErrno(int error);

}  // namespace grpaudit::dos

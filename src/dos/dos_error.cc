/*
 * Two independent mappings take the same errno: service requests get one of a few DOS codes,
 * text-file operations a finer failure number, and neither keeps any state.
 */
#include "dos/dos_error.h"

#include <cerrno>

namespace grpaudit::dos {
namespace {

// The errno values that DOS would have met as a critical (device) error
// rather than as an ordinary error code.
bool IsDeviceError(int error) {
  return error == EIO || error == ENXIO || error == ENODEV || error == platform::kNoMedium;
}

int DosErrorForErrno(int error) {
  if (IsDeviceError(error)) return 83;
  if (error == platform::kInvalidDrive) return 15;
  switch (error) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 5;
    case EBADF:
      return 6;
    case ENOMEM:
      return 8;
    default:
      // ENAMETOOLONG has no case of its own, so a directory text that does not fit ends here: 256
      // + 31 = status 287.
      return 31;
  }
}

}  // namespace

std::int16_t FailureNumberForErrno(int error) {
  switch (error) {
    case ENOENT:
      return 53;
    case ENOTDIR:
      return 76;
    case ENAMETOOLONG:
      return 64;
    case EMFILE:
    case ENFILE:
      return 67;
    case EACCES:
    case EPERM:
    case EROFS:
      return 70;
    case EISDIR:
      return 75;
    case ENOSPC:
      return 61;
    case EIO:
      return 57;
    case ENXIO:
    case ENODEV:
      return 68;
    // Device errors stay apart here (57, 68, 71), while CheckDosResult folds them all into 83.
    case platform::kNoMedium:
      return 71;
    case platform::kWrongMedium:
      return 72;
    case ENOMEM:
      return 7;
    default:
      return 57;
  }
}

std::int16_t CheckDosResult(int error) {
  // Zero must be caught first: DosErrorForErrno would turn success into 31.
  return error == 0 ? 0 : DosStatus(DosErrorForErrno(error));
}

}  // namespace grpaudit::dos

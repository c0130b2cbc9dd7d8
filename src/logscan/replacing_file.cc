/*
 * The constructor claims a temporary name by exclusive creation, Write appends through the
 * descriptor held in fd_, and Commit syncs, closes and renames in that order. The destructor
 * undoes whatever was not finished: a descriptor still in fd_ is closed, and without committed_
 * the temporary file is removed, also when Commit threw halfway.
 */
#include "logscan/replacing_file.h"

#include <cerrno>
#include <utility>

#include "dos/dos_error.h"
#include "dos/fatal_signals.h"
#include "failure/failure.h"

namespace grpaudit {
namespace {

// Another run may be writing beside the same target; creation fails for a
// name already taken, and the next number is tried.
constexpr int kAttempts = 1000;

[[noreturn]] void Fail(int error) { throw Failure::Platform(dos::FailureNumberForErrno(error)); }

// ".NAME.tmp<n>" in the target's directory: hidden, and never the target.
std::string TemporaryName(const std::string& target, int attempt) {
  // For "out/A.RPT" and attempt 2 this gives "out/.A.RPT.tmp2"; staying in one directory lets the
  // rename replace the target in one step.
  const std::size_t slash = target.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, nameStart) + "." + target.substr(nameStart) + ".tmp" +
         std::to_string(attempt);
}

}  // namespace

ReplacingFile::ReplacingFile(dos::Platform& platform, std::string target)
    : platform_(platform), target_(std::move(target)) {
  if (int error = platform_.CheckWritable(target_); error != 0 && error != ENOENT) Fail(error);
  for (int attempt = 1;; ++attempt) {
    temporary_ = TemporaryName(target_, attempt);
    const int error = platform_.CreateNew(temporary_, fd_);
    if (error == 0) break;
    fd_ = -1;
    if (error != EEXIST || attempt == kAttempts) Fail(error);
  }
  // Registered only once creation succeeded, so the name is never that of another run's file.
  dos::SetPartialFile(temporary_);
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) platform_.Close(fd_);
  if (!committed_) {
    platform_.Remove(temporary_);
    dos::ClearPartialFile();
  }
}

void ReplacingFile::Write(std::string_view data) {
  if (data.empty()) return;
  if (int error = platform_.Write(fd_, data.data(), data.size())) Fail(error);
}

void ReplacingFile::Commit() {
  if (int error = platform_.Sync(fd_)) Fail(error);
  // fd_ is given up before Close, so a failing Close is not followed by a second one in the
  // destructor.
  const int fd = std::exchange(fd_, -1);
  if (int error = platform_.Close(fd)) Fail(error);
  if (int error = platform_.Rename(temporary_, target_)) Fail(error);
  committed_ = true;
  dos::ClearPartialFile();
}

}  // namespace grpaudit

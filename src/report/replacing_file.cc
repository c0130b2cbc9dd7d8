#include "report/replacing_file.h"

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/dos_error.h"
#include "failure/failure.h"
#include "platform/fatal_signals.h"
#include "platform/random_bytes.h"

namespace grpaudit {
namespace {

// Random names collide only by chance, so a few tries always suffice; the
// limit only keeps a file system that answers EEXIST to everything from
// holding the run forever.
constexpr int kAttempts = 100;
constexpr int kRandomLetters = 12;

// A new report permits what a newly created file does; one that replaces
// another stays private to its writer until it has the earlier one's mode.
constexpr unsigned kNewFileMode = 0666;
constexpr unsigned kPrivateMode = 0600;
constexpr unsigned kPermissionBits = 0777;

[[noreturn]] void Fail(int error) { throw Failure::Platform(dos::FailureNumberForErrno(error)); }

std::string DirectoryOf(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  return slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
}

constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// What every random name of `target` starts with, without its directory.
std::string RandomNamePrefix(const std::string& target) {
  // Appended piece by piece: GCC 12 takes "." + std::string for an
  // overlapping copy (-Wrestrict) in optimised builds.
  std::string prefix(1, '.');
  prefix.append(target, DirectoryOf(target).size());
  prefix.push_back('.');
  return prefix;
}

// ".NAME.<random letters>" in the target's directory: hidden, never the
// target, and never the name of a file of another run but by a chance too
// small to matter.
std::string RandomName(const std::string& target) {
  std::string name = DirectoryOf(target) + RandomNamePrefix(target);
  // A byte below the largest multiple of the letters' count picks a letter
  // evenly; the few above it are passed over.
  constexpr unsigned kEven = 256 / kLetters.size() * kLetters.size();
  unsigned char bytes[2 * kRandomLetters];
  for (int left = kRandomLetters; left > 0;) {
    platform::FillRandom(bytes, sizeof bytes);
    for (const unsigned char byte : bytes) {
      if (byte >= kEven) continue;
      name.push_back(kLetters[byte % kLetters.size()]);
      if (--left == 0) break;
    }
  }
  return name;
}

// Whether a directory entry has the form of a random name of the target.
bool IsRandomName(std::string_view entry, std::string_view prefix) {
  return entry.size() == prefix.size() + kRandomLetters && entry.starts_with(prefix) &&
         entry.find_first_not_of(kLetters, prefix.size()) == std::string_view::npos;
}

}  // namespace

template <typename Make>
void ReplacingFile::MakeUnderRandomName(Make make) {
  for (int attempt = 1;; ++attempt) {
    std::string name = RandomName(target_);
    int error = 0;
    {
      platform::FatalSignalsHeld held;
      error = make(name);
      if (error == 0) {
        platform::SetPartialFile(name);
        temporary_ = std::move(name);
      }
    }
    if (error == 0) return;
    if (error != EEXIST || attempt == kAttempts) Fail(error);
  }
}

ReplacingFile::ReplacingFile(platform::Platform& platform, std::string target)
    : platform_(platform), target_(std::move(target)) {
  if (int error = platform_.CheckWritable(target_); error != 0 && error != ENOENT) Fail(error);
  const int found = platform_.Ownership(target_, earlier_);
  if (found != 0 && found != ENOENT) Fail(found);
  RemoveLeftovers();
  replacing_ = found == 0;
  // A report is text: set-user-id, set-group-id and sticky bits on it were
  // never meant for this content, so only the permission bits go over.
  earlier_.mode &= kPermissionBits;
  const unsigned mode = replacing_ ? kPrivateMode : kNewFileMode;

  try {
    const int error = platform_.CreateUnnamed(DirectoryOf(target_), mode, fd_);
    if (error == 0) return;
    fd_ = -1;
    if (error != EOPNOTSUPP) Fail(error);
    MakeUnderRandomName([&](const std::string& name) {
      const int created = platform_.CreateNew(name, mode, fd_);
      if (created != 0) fd_ = -1;
      return created;
    });
  } catch (...) {
    // No destructor runs for an object that was never made.
    if (hold_ >= 0) platform_.Close(hold_);
    throw;
  }
}

ReplacingFile::~ReplacingFile() {
  // Removed while still open, and so held: no other run takes it meanwhile.
  if (!committed_ && !temporary_.empty()) {
    platform::FatalSignalsHeld held;
    platform::ClearPartialFile();
    platform_.Remove(temporary_);
  }
  if (fd_ >= 0) platform_.Close(fd_);
  if (fileHold_ >= 0) platform_.Close(fileHold_);
  if (hold_ >= 0) platform_.Close(hold_);
}

void ReplacingFile::RemoveLeftovers() {
  const std::string directory = DirectoryOf(target_);
  int alone = -1;
  if (platform_.LockDirectory(directory, true, alone) == 0) {
    // No other run says it is writing here. A run that could not lock the
    // directory may still be, and another user's file may have such a name:
    // only a file of this user that no run holds goes.
    const std::string prefix = RandomNamePrefix(target_);
    std::vector<platform::DirEntry> entries;
    if (platform_.ListDirectory(directory, entries) == 0) {
      for (const platform::DirEntry& entry : entries) {
        if (IsRandomName(entry.name, prefix)) platform_.RemoveLeftover(directory + entry.name);
      }
    }
    platform_.Close(alone);
  }
  // Held until the new file is in place or gone, so that no other run even
  // looks for leftovers. Taken without waiting, as anyone who may read the
  // directory can lock it: where it cannot be had, the run goes on without.
  if (platform_.LockDirectory(directory, false, hold_) != 0) hold_ = -1;
}

void ReplacingFile::Write(std::string_view data) {
  if (data.empty()) return;
  if (int error = platform_.Write(fd_, data.data(), data.size())) Fail(error);
}

void ReplacingFile::Commit() {
  if (replacing_) {
    if (int error = platform_.Adopt(fd_, earlier_)) Fail(error);
  }
  if (int error = platform_.Sync(fd_)) Fail(error);
  if (temporary_.empty()) {
    MakeUnderRandomName([&](const std::string& name) { return platform_.Link(fd_, name); });
  }
  // The close comes before the rename, so that what it reports keeps the
  // earlier file; a second descriptor keeps the file held (and no other run
  // removes it) until the rename has taken its random name away. Without
  // one, only a sweep in that moment could take the file.
  if (platform_.Duplicate(fd_, fileHold_) != 0) fileHold_ = -1;
  const int fd = std::exchange(fd_, -1);
  if (int error = platform_.Close(fd)) Fail(error);
  platform::FatalSignalsHeld held;
  if (int error = platform_.Rename(temporary_, target_)) Fail(error);
  // The name is the target's now: a signal from here on must not remove it,
  // nor a file of another run that takes the old name.
  committed_ = true;
  platform::ClearPartialFile();
  if (fileHold_ >= 0) platform_.Close(std::exchange(fileHold_, -1));
}

}  // namespace grpaudit

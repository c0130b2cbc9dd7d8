#pragma once
// A run directory's UUCP.LOG as a named pipe that keeps a writer for as long
// as this object lives, so that a scan of it reads the lines given and then
// waits for more: the state in which a run is stopped, signalled or resized.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>

#include "run_directory.h"

namespace grpaudit::testing {

class WaitingLog {
 public:
  explicit WaitingLog(const RunDirectory& dir, std::string_view lines = {}) {
    const std::filesystem::path log = dir.Root() / "UUCP.LOG";
    std::filesystem::remove(log);
    if (::mkfifo(log.c_str(), 0600) != 0) return;
    // Read and write: the open does not wait for a reader, and the pipe keeps
    // a writer until this object goes.
    fd_ = ::open(log.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0 && !lines.empty() &&
        ::write(fd_, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~WaitingLog() {
    if (fd_ >= 0) ::close(fd_);
  }
  WaitingLog(const WaitingLog&) = delete;
  WaitingLog& operator=(const WaitingLog&) = delete;

  // False when the pipe could not be made, opened or given its lines.
  bool Ready() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace grpaudit::testing

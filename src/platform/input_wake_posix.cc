#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "platform/input_wake.h"

namespace grpaudit::platform {
namespace {

// A pipe to itself: a handler writes a byte, the wait watches the read end.
// Both ends non-blocking, so a full pipe (a wake already waiting) never
// holds a handler and an empty one never holds the wait.
std::atomic<int> wakeRead{-1};
std::atomic<int> wakeWrite{-1};

}  // namespace

void PrepareInputWake() {
  if (wakeRead.load() >= 0) return;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  wakeWrite = ends[1];
  wakeRead = ends[0];
}

void WakeInputWait() {
  const int fd = wakeWrite.load();
  if (fd < 0) return;
  // Called from signal handlers: the code they interrupt may be about to
  // read errno, which a full pipe's EAGAIN would change.
  const int savedErrno = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  errno = savedErrno;
}

int InputWakeDescriptor() { return wakeRead.load(); }

void TakeInputWake() {
  const int fd = wakeRead.load();
  char bytes[64];
  while (fd >= 0 && ::read(fd, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace grpaudit::platform

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/host_errors.h"
#include "platform/input_wake.h"
#include "platform/platform.h"

namespace grpaudit::platform {
namespace {

constexpr int kPipeBuffer = 1 << 20;

// The current errno as the rest of the program knows it: the Linux-only
// codes become the program's own, a full quota a full disk.
int LastError() {
  const int error = errno;
  switch (error) {
    case ENOMEDIUM:
      return kNoMedium;
    case EMEDIUMTYPE:
      return kWrongMedium;
    case EDQUOT:
      return ENOSPC;
    default:
      return error;
  }
}

// The kernel refuses a path of PATH_MAX bytes or more, yet a directory tree
// (and so the current directory) can be deeper. Such a path is walked in
// pieces: a descriptor of the directory that holds its last part, and that
// part, for the *at calls. A shorter path is used as it is.
class At {
 public:
  explicit At(const std::string& path) : name_(path) {
    if (path.size() < PATH_MAX) return;
    std::string_view rest = path;
    if (rest.front() == '/') {
      directory_ = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (directory_ < 0) {
        error_ = LastError();
        return;
      }
      rest.remove_prefix(1);
    }
    while (rest.size() >= PATH_MAX) {
      const std::size_t cut = rest.substr(0, PATH_MAX - 1).rfind('/');
      if (cut == std::string_view::npos || cut == 0) {
        error_ = ENAMETOOLONG;
        return;
      }
      const std::string piece(rest.substr(0, cut));
      const int next = ::openat(directory_, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (next < 0) {
        error_ = LastError();
        return;
      }
      if (directory_ != AT_FDCWD) ::close(directory_);
      directory_ = next;
      rest.remove_prefix(cut + 1);
    }
    name_.assign(rest);
  }
  ~At() {
    if (directory_ != AT_FDCWD) ::close(directory_);
  }
  At(const At&) = delete;
  At& operator=(const At&) = delete;

  // 0, or why the directory could not be reached.
  int Error() const { return error_; }
  int Directory() const { return directory_; }
  const char* Name() const { return name_.c_str(); }

 private:
  int directory_ = AT_FDCWD;
  std::string name_;
  int error_ = 0;
};

int Result(int value) { return value < 0 ? LastError() : 0; }

// A run holds its own new file with an exclusive flock for as long as the
// file is open; RemoveLeftover takes a shared one, never waiting, so it
// gets only a file whose run is gone. Where the file system has no flock,
// neither lock is had, and so nothing is removed.
int Lock(int fd, int operation) {
  while (::flock(fd, operation | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? EWOULDBLOCK : LastError();
  }
  return 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name `at` gives is, itself and not through a link, the file
// open at `fd`.
bool Names(const At& at, int fd) {
  struct stat named {};
  struct stat opened {};
  return ::fstatat(at.Directory(), at.Name(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &opened) == 0 && SameFile(named, opened);
}

class PosixPlatform final : public Platform {
 public:
  int OpenRead(const std::string& path, int& fd) override {
    At at(path);
    if (at.Error() != 0) return at.Error();
    fd = ::openat(at.Directory(), at.Name(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return LastError();
    // DOS cannot open a directory as a file; POSIX can, so refuse it here.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      fd = -1;
      return EISDIR;
    }
    // A pipe's writer and its reader take turns at every buffer's worth: a
    // larger buffer (1 MiB, the most any process may ask for) makes the
    // turns fewer. Where the system refuses, the pipe stays as it was.
    if (S_ISFIFO(st.st_mode)) ::fcntl(fd, F_SETPIPE_SZ, kPipeBuffer);
    return 0;
  }

  int OpenRegular(const std::string& path, int& fd) override {
    At at(path);
    if (at.Error() != 0) return at.Error();
    // Non-blocking, so a named pipe without a writer cannot hold the open;
    // what it turns out to be is asked of the descriptor, not the name.
    fd = ::openat(at.Directory(), at.Name(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return LastError();
    struct stat st {};
    int error = ::fstat(fd, &st) < 0 ? LastError() : 0;
    if (error == 0 && !S_ISREG(st.st_mode)) error = EACCES;
    if (error == 0) {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) error = LastError();
    }
    if (error != 0) {
      ::close(fd);
      fd = -1;
    }
    return error;
  }

  int CreateNew(const std::string& path, unsigned mode, int& fd) override {
    At at(path);
    if (at.Error() != 0) return at.Error();
    // O_EXCL never follows a link, so nothing that is there is ever opened.
    fd = ::openat(at.Directory(), at.Name(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                  static_cast<mode_t>(mode));
    if (fd < 0) return LastError();
    // No file can be made already held: between the creation and the hold
    // another run's RemoveLeftover may open it, hold it and remove it. Then
    // either this hold fails, or the name is no longer this file; the name is
    // given up either way (if it was not removed, it is a leftover for the
    // next run) and the caller takes a fresh one. Once held, the file and
    // its name are safe.
    const int held = Lock(fd, LOCK_EX);
    if (held == EWOULDBLOCK || (held == 0 && !Names(at, fd))) {
      ::close(fd);
      fd = -1;
      return EEXIST;
    }
    return 0;
  }

  int CreateUnnamed(const std::string& directory, unsigned mode, int& fd) override {
    At at(directory.empty() ? "." : directory);
    if (at.Error() != 0) return at.Error();
    fd = ::openat(at.Directory(), at.Name(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                  static_cast<mode_t>(mode));
    if (fd >= 0) {
      // Without a name it is no one's to remove yet; held before Link gives
      // it one, the hold then covers every moment it has a name of its own.
      Lock(fd, LOCK_EX);
      return 0;
    }
    // A kernel or file system without nameless files answers one of these.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return EOPNOTSUPP;
    return LastError();
  }

  int Link(int fd, const std::string& path) override {
    At at(path);
    if (at.Error() != 0) return at.Error();
    // Through /proc any user may name the file; AT_EMPTY_PATH needs a
    // privilege, so it is only the way without /proc.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), at.Directory(), at.Name(), AT_SYMLINK_FOLLOW) == 0) {
      return 0;
    }
    if (errno != ENOENT) return LastError();
    return Result(::linkat(fd, "", at.Directory(), at.Name(), AT_EMPTY_PATH));
  }

  int RemoveLeftover(const std::string& path) override {
    At at(path);
    if (at.Error() != 0) return at.Error();
    // Asked of the name first: another user's file, a link, a pipe or a
    // device is never opened (an open alone may wake a pipe's writer).
    struct stat named {};
    if (::fstatat(at.Directory(), at.Name(), &named, AT_SYMLINK_NOFOLLOW) < 0) return LastError();
    if (!S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) return EPERM;
    const int fd = ::openat(at.Directory(), at.Name(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return LastError();
    struct stat opened {};
    int error = ::fstat(fd, &opened) < 0 ? LastError() : 0;
    if (error == 0 && !SameFile(opened, named)) error = EPERM;  // replaced meanwhile
    if (error == 0) error = Lock(fd, LOCK_SH);
    // Held now, so no run at work has it; its name is asked once more, so
    // what is removed is the file just looked at.
    if (error == 0 && !Names(at, fd)) error = EPERM;
    if (error == 0) error = Result(::unlinkat(at.Directory(), at.Name(), 0));
    ::close(fd);
    return error;
  }

  int Duplicate(int fd, int& copy) override {
    copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    return copy < 0 ? LastError() : 0;
  }

  int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override {
    for (;;) {
      ssize_t n = ::read(fd, buffer, size);
      if (n >= 0) {
        got = static_cast<std::size_t>(n);
        return 0;
      }
      if (errno != EINTR) return LastError();
    }
  }

  int WaitForInput(int fd, double seconds, bool& ready) override {
    // A signal's wake (a resize, a resume) ends the wait too, also one that
    // came just before it began.
    pollfd fds[2] = {{fd, POLLIN, 0}, {InputWakeDescriptor(), POLLIN, 0}};
    const int n = ::poll(fds, 2, static_cast<int>(seconds * 1000 + 1));
    if (n > 0 && fds[1].revents != 0) TakeInputWake();
    ready = n > 0 && fds[0].revents != 0;
    return n < 0 && errno != EINTR ? LastError() : 0;
  }

  bool AlwaysReady(int fd) override {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  }

  bool ReadsReturnAtOnce(int fd) override {
    termios modes{};
    if (!::isatty(fd) || ::tcgetattr(fd, &modes) != 0) return false;
    return (modes.c_lflag & ICANON) == 0 && modes.c_cc[VMIN] == 0;
  }

  bool IsOutputTerminal(int fd) override {
    if (!::isatty(fd) || !::isatty(STDOUT_FILENO)) return false;
    struct stat log {};
    struct stat output {};
    if (::fstat(fd, &log) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
        log.st_rdev == output.st_rdev) {
      return true;
    }
    // /dev/tty is a device of its own that stands for the controlling
    // terminal; a terminal belongs to one session at most, so two that
    // lead the same session are one.
    pid_t logSession = 0, outputSession = 0;
    return ::ioctl(fd, TIOCGSID, &logSession) == 0 &&
           ::ioctl(STDOUT_FILENO, TIOCGSID, &outputSession) == 0 && logSession == outputSession;
  }

  int Write(int fd, const void* data, std::size_t size) override {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      ssize_t n = ::write(fd, p, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return LastError();
      }
      // Nothing taken at all would be asked again for ever: the device has
      // no room for it, as far as the run can tell.
      if (n == 0) return ENOSPC;
      // A short write is no failure yet: the rest is written again, and a
      // full disk or a file-size limit (SIGXFSZ is ignored) then answers
      // with its error.
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return 0;
  }

  int Sync(int fd) override { return ::fsync(fd) < 0 ? LastError() : 0; }

  int Close(int fd) override { return ::close(fd) < 0 ? LastError() : 0; }

  int Rename(const std::string& from, const std::string& to) override {
    At source(from);
    if (source.Error() != 0) return source.Error();
    At target(to);
    if (target.Error() != 0) return target.Error();
    return Result(::renameat(source.Directory(), source.Name(), target.Directory(), target.Name()));
  }

  int Remove(const std::string& path) override {
    At at(path);
    if (at.Error() != 0) return at.Error();
    return Result(::unlinkat(at.Directory(), at.Name(), 0));
  }

  int CheckWritable(const std::string& path) override {
    At at(path);
    if (at.Error() != 0) return at.Error();
    return Result(::faccessat(at.Directory(), at.Name(), W_OK, 0));
  }

  int Ownership(const std::string& path, FileOwnership& found) override {
    At at(path);
    if (at.Error() != 0) return at.Error();
    struct stat st {};
    if (::fstatat(at.Directory(), at.Name(), &st, 0) < 0) return LastError();
    found = FileOwnership{st.st_mode & 07777u, st.st_uid, st.st_gid};
    return 0;
  }

  int Adopt(int fd, const FileOwnership& wanted) override {
    // Only root may give a file away; a member of the group may still give
    // it that group. What may not be set is left as it is.
    if (::fchown(fd, wanted.owner, wanted.group) < 0 && (errno == EPERM || errno == EINVAL) &&
        ::fchown(fd, static_cast<uid_t>(-1), wanted.group) < 0) {
      // Not even the group: the file keeps the run's own.
    }
    // After the owner: a change of owner clears the set-id bits.
    return Result(::fchmod(fd, static_cast<mode_t>(wanted.mode)));
  }

  int LockDirectory(const std::string& directory, bool exclusive, int& fd) override {
    At at(directory.empty() ? "." : directory);
    if (at.Error() != 0) return at.Error();
    fd = ::openat(at.Directory(), at.Name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return LastError();
    const int error = Lock(fd, exclusive ? LOCK_EX : LOCK_SH);
    if (error != 0) {
      ::close(fd);
      fd = -1;
    }
    return error;
  }

  int ListDirectory(const std::string& path, std::vector<DirEntry>& entries) override {
    entries.clear();
    At at(path.empty() ? "." : path);
    if (at.Error() != 0) return at.Error();
    const int fd = ::openat(at.Directory(), at.Name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return LastError();
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      const int error = LastError();
      ::close(fd);
      return error;
    }
    // readdir tells its end from a failure only by errno: clear it before
    // every call.
    for (errno = 0; const dirent* entry = ::readdir(dir); errno = 0) {
      entries.push_back(DirEntry{entry->d_name});
    }
    int error = LastError();
    ::closedir(dir);
    return error;
  }

  int IsDirectory(const std::string& path, bool& isDirectory) override {
    At at(path);
    if (at.Error() != 0) return at.Error();
    struct stat st {};
    if (::fstatat(at.Directory(), at.Name(), &st, 0) < 0) return LastError();
    isDirectory = S_ISDIR(st.st_mode);
    return 0;
  }

  int CurrentDirectory(std::string& path) override {
    std::string buffer(4096, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
      if (errno != ERANGE) return LastError();
      buffer.resize(buffer.size() * 2);
    }
    path.assign(buffer.c_str());  // NOLINT(readability-redundant-string-cstr): up to the NUL
    return 0;
  }

  std::optional<std::string> GetEnv(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  double SecondsSinceMidnight() override {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
  }

  LocalTime Now() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec};
  }
};

}  // namespace

Platform& SystemPlatform() {
  static PosixPlatform platform;
  return platform;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace grpaudit::platform

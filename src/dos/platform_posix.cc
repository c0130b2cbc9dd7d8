/*
 * Carries out the Platform requests with POSIX and Linux calls, handing failures of the file and
 * directory calls back as errno values. A descriptor from one of the opening calls belongs to the
 * caller, who must pass it to Close. The class has no data members: the position that Seek sets
 * and Read and Write advance is kept by the kernel for the open file. All descriptors are opened
 * close-on-exec, so a program started by exec does not inherit them.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "dos/platform.h"

namespace grpaudit::dos {
namespace {

class PosixPlatform final : public Platform {
 public:
  int OpenRead(const std::string& path, int& fd) override {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    // DOS cannot open a directory as a file; POSIX can, so refuse it here.
    struct stat st {};
    // The check uses the open descriptor, not the path, so it judges the very file that was
    // opened. If fstat itself fails, the file still counts as opened.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      fd = -1;
      return EISDIR;
    }
    return 0;
  }

  int CreateNew(const std::string& path, int& fd) override {
    // O_EXCL makes the existence check and the creation one step: an existing name gives EEXIST
    // and its contents stay untouched.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd < 0 ? errno : 0;
  }

  int CreateTemporary(int& fd) override {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string dir = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return 0;
    // Not every file system (or kernel) offers nameless files: make a named
    // one and take its name away at once.
    std::string path = dir + "/grpaudit-XXXXXX";
    // mkostemp replaces the six X in place, so `path` then holds the real name for the unlink.
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    ::unlink(path.c_str());
    return 0;
  }

  int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override {
    for (;;) {
      ssize_t n = ::read(fd, buffer, size);
      if (n >= 0) {
        got = static_cast<std::size_t>(n);
        return 0;
      }
      // A signal that arrives before any data is no failure, so the read is repeated.
      if (errno != EINTR) return errno;
    }
  }

  int Seek(int fd, std::int64_t position) override {
    return ::lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0 ? errno : 0;
  }

  int Write(int fd, const void* data, std::size_t size) override {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      ssize_t n = ::write(fd, p, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      // write may take fewer bytes than asked: if 6 of 10 are taken, the next pass sends the
      // remaining 4.
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return 0;
  }

  int Sync(int fd) override { return ::fsync(fd) < 0 ? errno : 0; }

  // Not repeated on EINTR: Linux has already released the number, and a second close could hit a
  // file opened since.
  int Close(int fd) override { return ::close(fd) < 0 ? errno : 0; }

  int Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) < 0 ? errno : 0;
  }

  int Remove(const std::string& path) override { return ::unlink(path.c_str()) < 0 ? errno : 0; }

  int CheckWritable(const std::string& path) override {
    return ::access(path.c_str(), W_OK) < 0 ? errno : 0;
  }

  int ListDirectory(const std::string& path, std::vector<DirEntry>& entries) override {
    entries.clear();
    DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
    if (dir == nullptr) return errno;
    // readdir tells its end from a failure only by errno, which the stat of
    // a dangling link below sets: clear it before every call.
    for (errno = 0; const dirent* entry = ::readdir(dir); errno = 0) {
      DirEntry e;
      e.name = entry->d_name;
      if (entry->d_type == DT_DIR) {
        e.isDirectory = true;
      } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
        struct stat st {};
        // The 0 flag follows links, so a link to a directory counts as a directory; a dangling
        // link is listed as a non-directory.
        e.isDirectory = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
      }
      entries.push_back(std::move(e));
    }
    // Saved before closedir, which may change errno.
    int error = errno;
    ::closedir(dir);
    return error;
  }

  int IsDirectory(const std::string& path, bool& isDirectory) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) < 0) return errno;
    isDirectory = S_ISDIR(st.st_mode);
    return 0;
  }

  int CurrentDirectory(std::string& path) override {
    std::string buffer(4096, '\0');
    // ERANGE means the path did not fit, so the buffer doubles, from 4096 to 8192 and on.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
      if (errno != ERANGE) return errno;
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

}  // namespace grpaudit::dos

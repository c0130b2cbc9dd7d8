#pragma once
// The one seam between grpaudit and the host system. Every file, directory,
// environment and clock request of the program goes through a Platform, so
// tests can substitute a fake that injects faults (disk full, EIO, a file that
// vanishes). Results are 0 or an errno value; nothing here throws.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace grpaudit::dos {

struct DirEntry {
  std::string name;
  bool isDirectory = false;
};

struct LocalTime {
  int year = 1980;  // four digits
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;     // 0-23
  int minute = 0;
  int second = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Files, by host path. A descriptor is an opaque small integer.
  virtual int OpenRead(const std::string& path, int& fd) = 0;
  // Creates a new file that must not exist yet, with the permissions of a
  // newly created file (0666 less the umask).
  virtual int CreateNew(const std::string& path, int& fd) = 0;
  // Creates an anonymous file for reading and writing, in $TMPDIR or /tmp,
  // that has no name: it vanishes when closed or when the process dies.
  virtual int CreateTemporary(int& fd) = 0;
  // Reads up to `size` bytes; `got` is 0 at the end of the file.
  virtual int Read(int fd, void* buffer, std::size_t size, std::size_t& got) = 0;
  virtual int Seek(int fd, std::int64_t position) = 0;
  // Writes all `size` bytes or fails.
  virtual int Write(int fd, const void* data, std::size_t size) = 0;
  // Flushes the file's data to the device.
  virtual int Sync(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& path) = 0;
  // 0 when `path` may be written, ENOENT when it does not exist.
  virtual int CheckWritable(const std::string& path) = 0;

  // Directories.
  virtual int ListDirectory(const std::string& path, std::vector<DirEntry>& entries) = 0;
  virtual int IsDirectory(const std::string& path, bool& isDirectory) = 0;
  virtual int CurrentDirectory(std::string& path) = 0;

  virtual std::optional<std::string> GetEnv(const std::string& name) = 0;

  // Clock, local time.
  virtual double SecondsSinceMidnight() = 0;
  virtual LocalTime Now() = 0;
};

// The real host system.
Platform& SystemPlatform();

}  // namespace grpaudit::dos

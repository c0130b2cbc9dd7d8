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

namespace grpaudit::platform {

// An entry of a directory listing: its name only. What the entry is, is asked
// of IsDirectory for the one a look-up picks, so a listing of a directory of
// many links (/usr/bin on PATH) costs no stat for each of them.
struct DirEntry {
  std::string name;
};

// Who owns a file and what it permits.
struct FileOwnership {
  unsigned mode = 0;  // permission bits, with set-id and sticky (07777)
  unsigned owner = 0;
  unsigned group = 0;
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

  // Files, by host path. A descriptor is an opaque small integer. Paths
  // longer than the host's own limit work too.
  //
  // Opens a file for reading; a named pipe waits for its writer, as reading
  // it needs one, and gets a larger buffer where the host allows. A
  // directory is EISDIR.
  virtual int OpenRead(const std::string& path, int& fd) = 0;
  // Opens a regular file for reading without ever waiting: anything else
  // (a named pipe, a device, a directory) is refused with EACCES at once.
  virtual int OpenRegular(const std::string& path, int& fd) = 0;
  // Creates a new file for writing with `mode` less the umask. Never opens
  // what is there already, not even a link to nowhere: that is EEXIST. The
  // file is held while a descriptor of it is open, so RemoveLeftover leaves
  // it alone; EEXIST too when such a removal took the new name in the moment
  // before the hold.
  virtual int CreateNew(const std::string& path, unsigned mode, int& fd) = 0;
  // Creates a file for writing that has no name yet, in `directory`, with
  // `mode` less the umask; it vanishes when closed unless Link names it.
  // Held as CreateNew's. EOPNOTSUPP when the file system has no such files.
  virtual int CreateUnnamed(const std::string& directory, unsigned mode, int& fd) = 0;
  // Removes `path` only when it is what a killed run left: a regular file
  // of this process's user that nothing holds (CreateNew). Anything else
  // stays as it is, unopened unless it is such a file: EPERM for another
  // user's file or what is no regular file, EWOULDBLOCK for a held one.
  // EOPNOTSUPP where files cannot be told so.
  virtual int RemoveLeftover(const std::string& path) = 0;
  // A second descriptor of the open file `fd`: a file stays held until both
  // are closed. EOPNOTSUPP where the host has none.
  virtual int Duplicate(int fd, int& copy) = 0;
  // Gives the unnamed file `fd` the name `path`; EEXIST when that is taken.
  virtual int Link(int fd, const std::string& path) = 0;
  // Reads up to `size` bytes; `got` is 0 at the end of the file.
  virtual int Read(int fd, void* buffer, std::size_t size, std::size_t& got) = 0;
  // Waits up to `seconds` for `fd` to have input, or its end, to read;
  // `ready` tells whether it has. A file on a disk always has. Ends early,
  // not ready, when a signal comes, or when a handler woke it (WakeInputWait
  // in input_wake.h), also just before the wait began.
  virtual int WaitForInput(int fd, double seconds, bool& ready) = 0;
  // Whether `fd` is known to be a file on a disk, always ready: a reader of
  // it needs no WaitForInput. False where that is not known.
  virtual bool AlwaysReady(int fd) = 0;
  // Whether `fd` is a terminal whose modes make a read return at once with
  // nothing when no key is waiting, as the full screen's keyboard mode does:
  // such an empty read is no end of input.
  virtual bool ReadsReturnAtOnce(int fd) = 0;
  // Whether `fd` is the terminal that standard output writes to, by
  // whatever name it was opened (/dev/tty, /dev/stdout, /dev/pts/N, ...).
  virtual bool IsOutputTerminal(int fd) = 0;
  // Writes all `size` bytes or fails: a short write is continued, so a full
  // disk or a file-size limit shows as the error of the write after it. A
  // write that takes nothing is ENOSPC.
  virtual int Write(int fd, const void* data, std::size_t size) = 0;
  // Flushes the file's data to the device.
  virtual int Sync(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& path) = 0;
  // 0 when `path` may be written, ENOENT when it does not exist.
  virtual int CheckWritable(const std::string& path) = 0;
  // The mode, owner and group of `path`; ENOENT when it does not exist.
  virtual int Ownership(const std::string& path, FileOwnership& found) = 0;
  // Gives `fd` the owner and group of `wanted` as far as the process may
  // set them (a change it may not make is left out), then its mode.
  virtual int Adopt(int fd, const FileOwnership& wanted) = 0;

  // Locks `directory` for this process until Close(fd): shared locks go
  // together, an exclusive one stands alone. Neither ever waits: anyone who
  // may read the directory can lock it. A shared lock is EWOULDBLOCK while
  // an exclusive one is held, an exclusive one while any other is held.
  // EOPNOTSUPP where the host has no such locks.
  virtual int LockDirectory(const std::string& directory, bool exclusive, int& fd) = 0;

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

// The program's arguments, argv[0] first, as UTF-8 on Windows (where the
// C runtime's argv loses what the ANSI code page cannot hold) and as given
// on POSIX.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace grpaudit::platform

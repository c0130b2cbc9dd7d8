#pragma once
// The DOS-style file and directory services of the configuration phase, on
// the host. They keep the DOS calling form: every argument is a reference to
// a field of the caller, results are written back through them, and the last
// argument, the status, is written on every return: 0 success, 256 + the DOS
// error code on failure (258 file not found, 259 path not found, 262 invalid
// handle, 271 invalid drive, 339 a device error), by the one rule of dos_error.h.
// Paths follow the DOS path rules of dos_path.h. Texts that a service fills
// end with a NUL written from their first character; a text never changes
// its length and nothing is written beyond it. No service throws or shows
// anything.

#include <cstdint>
#include <string>

#include "dos/handle_table.h"
#include "platform/platform.h"

namespace grpaudit::dos {

// Room for a directory text: the program's own limit, far above DOS's 67
// characters and the hosts' usual path lengths, so a deep current directory
// or PATH element still fits.
inline constexpr int kMaxPathLength = 4096;

// The drive reported when the host cannot tell one: C, number 3 (1 = A).
inline constexpr std::int16_t kCurrentDrive = 3;

class DosServices {
 public:
  explicit DosServices(platform::Platform& platform);
  ~DosServices();  // closes what is still open
  DosServices(const DosServices&) = delete;
  DosServices& operator=(const DosServices&) = delete;

  // The length of a directory text that holds the current directory, however
  // deep it is: never less than kMaxPathLength.
  std::size_t DirectoryRoom();

  // The current directory without drive and leading separator, `\` between
  // names ("" for the root), into `directory` (a text of length 0: no
  // request). `drive` in: 0 (the default drive) or the current one; out:
  // the low 8 bits become the current drive (3 on POSIX), also after a
  // failure. `function` is 1, the only code there is.
  void CurrentDirectory(std::int16_t& function, std::int16_t& drive, std::string& directory,
                        std::int16_t& status);

  // Looks for `name` (up to a NUL) in the current directory, then in each
  // element of the host's PATH (split at ':', on Windows at ';'; an empty
  // element ends the search). On success `directory` gets the element
  // exactly as written ("" for the current directory) and status 0; otherwise status 258 and
  // `directory` untouched. An element that does not fit into `directory` is passed over, and so is
  // one that names a directory already searched. Attribute 0 finds ordinary files; with bit 0x10
  // directories count too.
  void SearchPath(std::string& name, std::int16_t& attribute, std::string& directory,
                  std::int16_t& status);

  // Function 0: opens the file `name` (up to a NUL) for reading and gives its
  // handle. Only a regular file is opened: a named pipe, a device or a
  // directory is refused at once with 261 (access denied), never waited on.
  // The low 3 bits of `accessCode` must be 0 (read), else 268; the sharing
  // bits mean nothing on the host, where opens deny nothing. An empty
  // name closes `handle` instead (262 when it is not open) and leaves the
  // field as it is. `attribute` is not used.
  void OpenFile(std::int16_t& function, std::string& name, std::int16_t& accessCode,
                std::int16_t& attribute, std::int16_t& handle, std::int16_t& status);

  // Reads up to `count` bytes (at most the length of `destination`) from the
  // file's current position into `destination` from its first character. On
  // success `count` is the number delivered, fewer at the end of the file; on
  // failure it is left. `function` is 0, the only code there is.
  void ReadBlock(std::int16_t& handle, std::int16_t& function, std::string& destination,
                 std::int16_t& count, std::int16_t& status);

  // Closes every file still open, whatever happens; for the program's end.
  void CloseAllFiles();

 private:
  // 0 when `name` is a file (or, with `directories`, a directory) there.
  int LookUp(std::string_view dosPath, bool directories);

  platform::Platform& platform_;
  HandleTable handles_;
};

}  // namespace grpaudit::dos

#pragma once
// The host file system as DOS would see it. The host root is drive C:, the
// current drive. `\` and `/` both separate names and repeated separators count
// as one. Each name is matched exactly first, then ASCII case-insensitively
// (the first in byte order wins among names that differ only in case), so the
// upper-cased command-line path works on a case-sensitive file system.

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/dos_error.h"
#include "platform/platform.h"

namespace grpaudit::dos {

// A system path (IsSystemPath: \\?\ and \\.\ on Windows) is handed to the
// host as it stands by each of these, without DOS's rules or wildcards.
//
// Turns a DOS-form path into the host path of an existing entry, or, when
// only the last name is missing, into the host path where it would be
// created. Returns 0, ENOENT (last name missing), ENOTDIR (a directory on
// the way is missing or is a file), kInvalidDrive, or the host's error (EACCES,
// EIO, ...). A relative path stays relative to the host's current directory.
// The path is read up to a NUL.
int ResolvePath(platform::Platform& platform, std::string_view dosPath, std::string& hostPath);

// A path the user named: as typed; with a-z upper-cased, as the DOS rules
// look it up; and in its DOS form as the screen shows it: the upper-cased
// path in the screen's bytes (ScreenBytes), the path behind a \\?\ prefix
// (\\server\share for \\?\UNC\server\share).
struct TypedPath {
  std::string typed;
  std::string upper;
  std::string dos;
};
TypedPath MakeTypedPath(std::string_view typed);

// The entry named exactly as `path.typed` (separators and "C:" as above,
// every name as it stands) when there is one, else ResolvePath of its
// upper-cased form. So of uucp.log and UUCP.LOG side by side, each spelling
// opens its own file.
int ResolveTypedPath(platform::Platform& platform, const TypedPath& path, std::string& hostPath);

// True when an entry is named exactly as `path.typed` (as above) and the text
// does not end in a separator: the name passes the argument check with one
// look-up, where CountMatchingFiles of its upper-cased form would list each
// directory on the way that holds its names in another case.
bool ExistsAsTyped(platform::Platform& platform, const TypedPath& path);

// Number of directory entries matching `pattern` (directory part resolved as
// above, `*` and `?` in the last name, case-insensitive). Hidden entries and
// directories count, `.` and `..` too when the pattern matches them. 0 exactly
// when nothing matches, also for an empty pattern. Reads up to a NUL.
std::int16_t CountMatchingFiles(platform::Platform& platform, std::string_view pattern);

}  // namespace grpaudit::dos

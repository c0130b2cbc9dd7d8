#pragma once
// The few rules in which the host's names differ from one system to the
// next: which drives exist, how a host directory reads in DOS form, how PATH
// is read, which paths go to the system as they stand, and in which bytes
// the screen shows a name. On POSIX the host root is drive C; on Windows a
// drive letter is itself.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grpaudit::platform {

// The host path of the root of DOS drive `letter` (either case), or "" when
// the host has no such drive.
std::string DriveRoot(char letter);

// The host path of the directory that a drive letter and ':' without a
// separator after them name: on Windows that drive's current directory, as
// Windows reads "Z:..\p"; on POSIX the root, DOS's rule for "C:". "" when
// the host has no such drive.
std::string DriveCurrentDirectory(char letter);

// The length of the \\server\share (or only \\server) that begins `path`, a
// network path on Windows, where that prefix is the root the rest of the
// path starts from; 0 for any other path, and always on POSIX, where a
// leading "\\" is the root.
std::size_t ShareLength(std::string_view path);

// True when `host`, a path built from DriveRoot, a share's prefix or "/",
// names the root of a drive or of a share, where DOS lists no "." and "..".
bool IsDriveRoot(std::string_view host);

// A host directory (as Platform::CurrentDirectory gives it) without its
// drive; `drive` gets the drive's number (1 = A).
std::string_view WithoutDrive(std::string_view host, std::int16_t& drive);

// The directories of the host's PATH variable, in order, as the host's
// shell reads them. POSIX: split at ':', and an empty element ends the
// list, as it ended DOS's search. Windows: split at ';' outside double
// quotes, the quotes taken off, and empty elements skipped.
std::vector<std::string> PathElements(std::string_view path);

// True when a relative directory of PATH is read from the current directory,
// as Windows reads it; false on POSIX, where one is taken below the root, as
// DOS took a directory without a drive.
bool RelativePathFromCurrentDirectory();

// True when the system takes `path` as it stands, past every rule of DOS
// paths: on Windows a path that starts with \\?\ or \\.\; never on POSIX.
bool IsSystemPath(std::string_view path);

// The bytes in which the screen, which shows code page 437, shows `name`, a
// name as the host hands it over. POSIX: its own bytes. Windows: each
// character as its code page 437 byte, and 0xFE (a small square) for one that
// the code page lacks.
std::string ScreenBytes(std::string_view name);

}  // namespace grpaudit::platform

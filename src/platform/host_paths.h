#pragma once
// The few rules in which the host's names differ from one system to the
// next: which drives exist, how a host directory reads in DOS form, and what
// separates the elements of PATH. On POSIX the host root is drive C; on
// Windows a drive letter is itself.

#include <cstdint>
#include <string>
#include <string_view>

namespace grpaudit::dos {

// The host path of the root of DOS drive `letter` (either case), or "" when
// the host has no such drive.
std::string DriveRoot(char letter);

// True when `host`, a path built from DriveRoot or "/", names the root of a
// drive, where DOS lists no "." and "..".
bool IsDriveRoot(std::string_view host);

// A host directory (as Platform::CurrentDirectory gives it) without its
// drive; `drive` gets the drive's number (1 = A).
std::string_view WithoutDrive(std::string_view host, std::int16_t& drive);

// What separates the directories of the host's PATH variable.
char PathListSeparator();

}  // namespace grpaudit::dos

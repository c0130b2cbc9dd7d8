#pragma once
// How the users of this host ask a program for its help and find its
// manual. On POSIX the manual is a man page and "/?" is a path; on Windows
// "/?" asks for the help and the manual is the page beside the program.

#include <string_view>

namespace grpaudit::platform {

// The host's own way to ask for the help, beside --help and -h, when it is
// the whole command line; "" when the host has none.
std::string_view HostHelpSwitch();

// Where the manual is, as the help text names it.
std::string_view ManualReference();

}  // namespace grpaudit::platform

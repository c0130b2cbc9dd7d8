#pragma once
// The terminal description from the terminfo database (libtinfo): loading
// it and expanding its capabilities. This is the only part of the program
// that sees <term.h>, whose macros would break ordinary code. There is one
// terminal description per process, as libtinfo keeps it. libtinfo itself
// is opened at the first Load: without it, Load fails as for an unknown
// terminal, and nothing else finds a capability.

#include <string>

namespace grpaudit::terminfo {

// Loads the description of terminal `name` (nullptr: $TERM) for output
// descriptor `fd` (-1: none). False when the name is unset or unknown.
bool Load(const char* name, int fd);

// A numeric capability ("colors", "cols", "lines"); -1 when absent.
int Number(const char* capability);
// A boolean capability ("am", "xenl").
bool Flag(const char* capability);
// True when string capability `capability` ("cup", "setaf") is present and
// takes the numbers terminfo defines for it, and nothing else.
bool Has(const char* capability);

// Appends string capability `capability` with its parameters expanded and
// its padding applied (a delay beyond reason left out); nothing when absent
// or when it would take more numbers than given, or text.
void Append(std::string& out, const char* capability);
void Append(std::string& out, const char* capability, int p1);
void Append(std::string& out, const char* capability, int p1, int p2);

}  // namespace grpaudit::terminfo

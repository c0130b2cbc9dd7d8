#pragma once
// What separates the names of a path that the program is given: `\` and `/`
// alike, in the DOS form of a path and in a Windows path.

namespace grpaudit::platform {

constexpr bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace grpaudit::platform

#pragma once
// How a service sees a text argument: its characters and their number. A
// service may overwrite the characters in place but never changes the
// text's length, so a caller that wants a result hands in room for it.

#include <span>
#include <string>

namespace grpaudit::dos {

inline std::span<char> GetStringArgument(std::string& text) { return {text.data(), text.size()}; }

}  // namespace grpaudit::dos

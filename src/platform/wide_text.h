#pragma once
// UTF-8, the program's own form of names and texts, and UTF-16, the form the
// Windows wide-character API takes and gives. Only the Windows twins call
// these, so only the Windows build defines them. A byte sequence that is
// not UTF-8, or a lone surrogate, comes out as U+FFFD.

#include <string>
#include <string_view>

namespace grpaudit::platform {

std::wstring Utf16FromUtf8(std::string_view text);

std::string Utf8FromUtf16(std::wstring_view text);

}  // namespace grpaudit::platform

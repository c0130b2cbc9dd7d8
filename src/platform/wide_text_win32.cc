/*
 * Each conversion calls the system twice: once to measure, once to fill a string of that size.
 */
#include <windows.h>

#include "platform/wide_text.h"

namespace grpaudit::platform {

std::wstring Utf16FromUtf8(std::string_view text) {
  // The system call fails on a zero length, so empty text returns first.
  if (text.empty()) return std::wstring();
  const int length = static_cast<int>(text.size());
  // An explicit length leaves the terminator out of the count: a two-byte "é" gives 1.
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
  return wide;
}

std::string Utf8FromUtf16(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  // For CP_UTF8 the last two arguments must be null.
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

}  // namespace grpaudit::platform

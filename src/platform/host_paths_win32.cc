#include <windows.h>

#include "platform/host_paths.h"
#include "platform/separator.h"
#include "platform/wide_text.h"

namespace grpaudit::platform {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool HasDrive(std::string_view host) {
  return host.size() >= 2 && host[1] == ':' && Upper(host[0]) >= 'A' && Upper(host[0]) <= 'Z';
}

}  // namespace

std::string DriveRoot(char letter) {
  letter = Upper(letter);
  if (letter < 'A' || letter > 'Z') return "";
  if ((::GetLogicalDrives() & (1UL << (letter - 'A'))) == 0) return "";
  return std::string{letter, ':', '/'};
}

// "Z:." is the drive's current directory to Windows, which keeps one for
// each drive; the names after it are joined with a separator.
std::string DriveCurrentDirectory(char letter) {
  std::string root = DriveRoot(letter);
  if (!root.empty()) root.back() = '.';
  return root;
}

std::size_t ShareLength(std::string_view path) {
  if (path.size() < 3 || !IsSeparator(path[0]) || !IsSeparator(path[1]) || IsSeparator(path[2]) ||
      IsSystemPath(path)) {
    return 0;
  }
  // The server's name, then the share's.
  std::size_t end = 2;
  for (int name = 0; name < 2 && end < path.size(); ++name) {
    if (name > 0) ++end;  // the separator between them
    while (end < path.size() && !IsSeparator(path[end])) ++end;
  }
  return end;
}

bool IsDriveRoot(std::string_view host) {
  if (host.size() == 1 && IsSeparator(host[0])) return true;
  if (const std::size_t share = ShareLength(host)) {
    return host.size() == share || (host.size() == share + 1 && IsSeparator(host.back()));
  }
  return HasDrive(host) && (host.size() == 2 || (host.size() == 3 && IsSeparator(host[2])));
}

std::string_view WithoutDrive(std::string_view host, std::int16_t& drive) {
  // A current directory on a network share (\\server\share) has no letter;
  // DOS would have reached it through a mapped drive, taken here as C.
  drive = 3;
  if (HasDrive(host)) {
    drive = static_cast<std::int16_t>(Upper(host[0]) - 'A' + 1);
    host.remove_prefix(2);
  }
  return host;
}

std::vector<std::string> PathElements(std::string_view path) {
  std::vector<std::string> elements;
  std::string element;
  bool quoted = false;
  // A ';' inside quotes is part of a name; the one after the text ends it.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] == '"') {
      quoted = !quoted;
    } else if (i == path.size() || (path[i] == ';' && !quoted)) {
      if (!element.empty()) elements.push_back(std::move(element));
      element.clear();
    } else {
      element.push_back(path[i]);
    }
  }
  return elements;
}

bool RelativePathFromCurrentDirectory() { return true; }

bool IsSystemPath(std::string_view path) {
  return path.size() >= 4 && path[0] == '\\' && path[1] == '\\' &&
         (path[2] == '?' || path[2] == '.') && path[3] == '\\';
}

std::string ScreenBytes(std::string_view name) {
  const std::wstring wide = Utf16FromUtf8(name);
  // One character at a time, so that each one the code page lacks gets
  // exactly one stand-in; a surrogate pair is one character.
  std::string bytes;
  constexpr char kStandIn = static_cast<char>(0xFE);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const int units = IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() ? 2 : 1;
    char byte = 0;
    BOOL lacking = FALSE;
    const int n = ::WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, wide.data() + i, units, &byte, 1,
                                        &kStandIn, &lacking);
    bytes.push_back(n == 1 && !lacking ? byte : kStandIn);
    i += static_cast<std::size_t>(units - 1);
  }
  return bytes;
}

}  // namespace grpaudit::platform

#include <windows.h>

#include "platform/host_paths.h"

namespace grpaudit::dos {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool HasDrive(std::string_view host) {
  return host.size() >= 2 && host[1] == ':' && Upper(host[0]) >= 'A' && Upper(host[0]) <= 'Z';
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string DriveRoot(char letter) {
  letter = Upper(letter);
  if (letter < 'A' || letter > 'Z') return "";
  if ((::GetLogicalDrives() & (1UL << (letter - 'A'))) == 0) return "";
  return std::string{letter, ':', '/'};
}

bool IsDriveRoot(std::string_view host) {
  if (host.size() == 1 && IsSeparator(host[0])) return true;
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

char PathListSeparator() { return ';'; }

}  // namespace grpaudit::dos

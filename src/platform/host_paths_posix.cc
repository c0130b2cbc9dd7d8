#include <algorithm>

#include "platform/host_paths.h"

namespace grpaudit::platform {

// The whole host file system is drive C, number 3.
std::string DriveRoot(char letter) { return letter == 'C' || letter == 'c' ? "/" : ""; }

// "C:" names the root whatever follows, as DOS's rule has it.
std::string DriveCurrentDirectory(char letter) { return DriveRoot(letter); }

std::size_t ShareLength(std::string_view /*path*/) { return 0; }

bool IsDriveRoot(std::string_view host) { return host == "/"; }

std::string_view WithoutDrive(std::string_view host, std::int16_t& drive) {
  drive = 3;
  return host;
}

std::vector<std::string> PathElements(std::string_view path) {
  std::vector<std::string> elements;
  while (!path.empty()) {
    // With no colon left, find gives npos, which min cuts to the remaining length.
    const std::size_t end = std::min(path.find(':'), path.size());
    // For "/a::/b" the rest is ":/b" here, so only "/a" is kept.
    if (end == 0) break;
    elements.emplace_back(path.substr(0, end));
    path.remove_prefix(end == path.size() ? end : end + 1);
  }
  return elements;
}

bool RelativePathFromCurrentDirectory() { return false; }

bool IsSystemPath(std::string_view /*path*/) { return false; }

std::string ScreenBytes(std::string_view name) { return std::string(name); }

}  // namespace grpaudit::platform

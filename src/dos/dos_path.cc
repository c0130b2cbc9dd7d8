#include "dos/dos_path.h"

#include <cerrno>

namespace grpaudit::dos {

// Placeholder: exact host paths only, until the DOS path rules land.
int ResolvePath(Platform& platform, std::string_view dosPath, std::string& hostPath) {
  hostPath.assign(dosPath);
  bool isDirectory = false;
  return platform.IsDirectory(hostPath, isDirectory);
}

std::int16_t CountMatchingFiles(Platform& platform, std::string_view pattern) {
  pattern = pattern.substr(0, pattern.find('\0'));
  if (pattern.empty()) return 0;
  std::string host;
  return ResolvePath(platform, pattern, host) == 0 ? 1 : 0;
}

}  // namespace grpaudit::dos

#include "platform/host_paths.h"

namespace grpaudit::dos {

// The whole host file system is drive C, number 3.
std::string DriveRoot(char letter) { return letter == 'C' || letter == 'c' ? "/" : ""; }

bool IsDriveRoot(std::string_view host) { return host == "/"; }

std::string_view WithoutDrive(std::string_view host, std::int16_t& drive) {
  drive = 3;
  return host;
}

char PathListSeparator() { return ':'; }

}  // namespace grpaudit::dos

#pragma once

#include <string>

namespace grpaudit {

namespace dos {
class DosServices;
}  // namespace dos
namespace platform {
class Platform;
}  // namespace platform

// Finds MAKEWILD.DAT: in the WCHOME directory, then in the current
// directory, then along PATH, and returns its path. When it is nowhere, it
// throws an explained Failure saying so, with the status the last directory
// service left (258 when the PATH search found nothing).
std::string LocateMakewild(platform::Platform& platform, dos::DosServices& services);

}  // namespace grpaudit

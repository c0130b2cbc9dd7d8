#pragma once

#include <cstdint>
#include <string>

namespace grpaudit {

namespace dos {
class DosServices;
}

// What the program takes from MAKEWILD.DAT.
struct Configuration {
  std::string boardName;
  std::int32_t maxFileAreas = 0;
  std::int32_t maxConferences = 0;
};

// Reads the first 1280 bytes of MAKEWILD.DAT at `path` (opened to deny
// other programs nothing) and takes the board's name and the two limits from the
// version 3 or version 4 layout. A failing file service throws a service
// Failure; an unsupported version or a limit out of range an explained
// Failure saying which.
Configuration DecodeMakewild(dos::DosServices& services, const std::string& path);

}  // namespace grpaudit

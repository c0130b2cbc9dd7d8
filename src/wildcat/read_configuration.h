#pragma once

#include <cstdint>

#include "wildcat/decode_makewild.h"

namespace grpaudit {

namespace dos {
class DosServices;
}  // namespace dos
namespace platform {
class Platform;
}  // namespace platform

// The configuration phase: finds MAKEWILD.DAT and takes the board's name and
// limits from it. Failures throw.
Configuration ReadConfiguration(platform::Platform& platform, dos::DosServices& services);

}  // namespace grpaudit

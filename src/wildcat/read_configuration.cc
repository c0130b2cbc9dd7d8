/*
 * Locates the file first, then decodes it; a Failure from either step passes straight to the
 * caller.
 */
#include "wildcat/read_configuration.h"

#include "wildcat/locate_makewild.h"

namespace grpaudit {

Configuration ReadConfiguration(dos::Platform& platform, dos::DosServices& services,
                                std::int16_t shareMode) {
  return DecodeMakewild(services, LocateMakewild(platform, services), shareMode);
}

}  // namespace grpaudit

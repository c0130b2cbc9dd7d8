/*
 * Passes the path the search returns straight to the decoder.
 */
#include "wildcat/read_configuration.h"

#include "wildcat/locate_makewild.h"

namespace grpaudit {

Configuration ReadConfiguration(platform::Platform& platform, dos::DosServices& services) {
  // A failed search throws before DecodeMakewild opens anything.
  return DecodeMakewild(services, LocateMakewild(platform, services));
}

}  // namespace grpaudit

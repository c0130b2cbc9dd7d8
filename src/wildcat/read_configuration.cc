#include "wildcat/read_configuration.h"

#include "wildcat/decode_makewild.h"
#include "wildcat/locate_makewild.h"

namespace grpaudit {

void ReadConfiguration(ProgramState& state) {
  LocateMakewild(state);
  DecodeMakewild(state);
}

}  // namespace grpaudit

#pragma once

namespace grpaudit {

struct ProgramState;

// Reads the first 1280 bytes of the file at makewildPath and takes the
// board's name and the two limits from the version 3 or version 4 layout.
// Returns with errorText empty when all is well. A failing file service ends
// the run through ECodeErrorScreen; an unsupported version or a limit out of
// range ends it through ErrorTrap with errorText saying which.
void DecodeMakewild(ProgramState& state);

}  // namespace grpaudit

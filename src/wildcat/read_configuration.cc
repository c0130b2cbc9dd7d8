#include "wildcat/read_configuration.h"

#include "driver/program_state.h"

namespace grpaudit {

// Placeholder until MAKEWILD.DAT is read: an empty board name.
void ReadConfiguration(ProgramState& state) { state.boardName.clear(); }

}  // namespace grpaudit

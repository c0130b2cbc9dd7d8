#include "driver/store_setup.h"

#include "driver/program_state.h"

namespace grpaudit {

// Placeholder until the store lands.
void SetUpStore(ProgramState& state) { state.Element = 5000; }

}  // namespace grpaudit

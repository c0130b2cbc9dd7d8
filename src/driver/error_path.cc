#include "driver/error_path.h"

#include "driver/driver.h"
#include "driver/process_end.h"
#include "driver/program_state.h"

namespace grpaudit {

// Placeholder until the error screens land: every failure ends with status 1.
void ErrorTrap(ProgramState& state, std::int16_t number) {
  state.errNum = number;
  state.exitStatus = kExitFailure;
  ShutDown(state);
}

void FinishFailure(ProgramState& state) {
  state.exitStatus = kExitFailure;
  ShutDown(state);
}

void DiskErrorScreen(ProgramState& state) {
  state.exitStatus = kExitFailure;
  ShutDown(state);
}

void ECodeErrorScreen(ProgramState& state) {
  state.exitStatus = kExitFailure;
  ShutDown(state);
}

}  // namespace grpaudit

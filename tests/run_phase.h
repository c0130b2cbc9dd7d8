#pragma once
// Runs a phase as the driver runs it: under the armed error trap, which
// turns its failures into the error screen. Returns the exit status the run
// then ended with, after ShutDown, or nullopt when the phase returned.

#include <functional>
#include <optional>

#include "driver/driver.h"
#include "driver/error_path.h"
#include "driver/program_state.h"

namespace grpaudit::testing {

inline std::optional<int> RunPhase(ProgramState& state, const std::function<void()>& phase) {
  state.trapArmed = true;
  try {
    phase();
  } catch (...) {
    return ShutDown(state, EnterErrorTrap(state));
  }
  state.trapArmed = false;
  return std::nullopt;
}

}  // namespace grpaudit::testing

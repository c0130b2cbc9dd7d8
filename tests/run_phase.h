#pragma once
// Runs a phase as the driver runs it: under the armed error trap, which
// turns its failures into the error screen. Returns the exit status the run
// then ended with, after ShutDown, or nullopt when the phase returned.

#include <functional>
#include <optional>

#include "driver/driver.h"
#include "driver/error_path.h"
#include "driver/program_state.h"
#include "driver/run_end.h"

namespace grpaudit::testing {

inline std::optional<int> RunPhase(ProgramState& state, const std::function<void()>& phase) {
  bool returned = false;
  state.trapArmed = true;
  const int status = RunWithErrorTrap(state, [&] {
    phase();
    returned = true;
    return kExitSuccess;
  });
  state.trapArmed = false;
  if (returned) return std::nullopt;
  return ShutDown(state, status);
}

}  // namespace grpaudit::testing

#pragma once
// Runs a step that may end the run, as the driver runs it: the exit status
// it ended the run with, or nullopt when it returned. With a state, the step
// runs as a phase: under the armed error trap, which turns its failures into
// the error screen.

#include <functional>
#include <optional>

#include "driver/error_path.h"
#include "driver/process_end.h"
#include "driver/program_state.h"

namespace grpaudit::testing {

inline std::optional<int> RunPhase(const std::function<void()>& step) {
  try {
    step();
  } catch (const ProcessEnd& end) {
    return end.status;
  }
  return std::nullopt;
}

inline std::optional<int> RunPhase(ProgramState& state, const std::function<void()>& phase) {
  return RunPhase([&] {
    state.trapArmed = true;
    RunWithErrorTrap(state, phase);
    state.trapArmed = false;
  });
}

}  // namespace grpaudit::testing

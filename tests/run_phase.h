#pragma once
// Runs a phase that may end the run: the exit status it ended with, or
// nullopt when it returned.

#include <functional>
#include <optional>

#include "driver/process_end.h"

namespace grpaudit::testing {

inline std::optional<int> RunPhase(const std::function<void()>& phase) {
  try {
    phase();
  } catch (const ProcessEnd& end) {
    return end.status;
  }
  return std::nullopt;
}

}  // namespace grpaudit::testing

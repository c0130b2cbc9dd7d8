#pragma once
// The error path: every failure ends here, shows what went wrong on rows
// 20-23 and ends the run through ShutDown. None of these returns.

#include <cstdint>

namespace grpaudit {

struct ProgramState;

// A failing platform operation (number >= 1), or a phase's own failure
// explained in errorText (number 0).
[[noreturn]] void ErrorTrap(ProgramState& state, std::int16_t number);
// A failing store operation: the ECode line, or the write-down line and the
// 5-second countdown.
[[noreturn]] void FinishFailure(ProgramState& state);
// Failure numbers 70 and above.
[[noreturn]] void DiskErrorScreen(ProgramState& state);
// A failing file service: the ECode line, no wait.
[[noreturn]] void ECodeErrorScreen(ProgramState& state);

}  // namespace grpaudit

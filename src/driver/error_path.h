#pragma once
// The error path: every failure ends here, shows what went wrong on rows
// 20-23 and ends the run through ShutDown with exit status 1. None of the
// entries returns. In plain mode the texts of rows 20-22 go to stderr instead
// (whole, not cut to the screen's width), and there are no tones and no
// countdown. A failure inside the error path itself ends the run through
// ShutDown at once; it never re-enters the path.

#include <cstdint>
#include <functional>

namespace grpaudit {

struct ProgramState;

// Failure numbers with a meaning of their own to the error path.
inline constexpr std::int16_t kFailureOutOfMemory = 7;
inline constexpr std::int16_t kFirstDiskFailure = 70;  // 70 and above: DiskErrorScreen

// A failing platform operation (number >= 1), or a phase's own failure
// explained in errorText (number 0): two tones, errorText on row 20, then the
// traceback and FinishFailure, or DiskErrorScreen for 70 and above.
[[noreturn]] void ErrorTrap(ProgramState& state, std::int16_t number);
// The tail of the path, also the entry for a failing store operation: the
// ECode screen when ECode is not 0, else the write-down line and the 5-second
// countdown.
[[noreturn]] void FinishFailure(ProgramState& state);
// Failure numbers 70 and above: for 70-72 their text and the 15-second
// countdown; above 72 the end at once.
[[noreturn]] void DiskErrorScreen(ProgramState& state);
// A failing file service: the ECode line on row 22, the end at once.
[[noreturn]] void ECodeErrorScreen(ProgramState& state);

// Runs `phases` with the error trap armed: a dos::PlatformFailure enters
// ErrorTrap with its number, running out of memory with failure 7. Anything
// else passes through. The trap stays armed until ShutDown disarms it.
void RunWithErrorTrap(ProgramState& state, const std::function<void()>& phases);

}  // namespace grpaudit

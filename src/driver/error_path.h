#pragma once
// The error path: every failure ends here. It shows what went wrong on rows
// 20-23 and ends the run through ShutDown with exit status 1. In plain mode
// the lines of rows 20-22 go to stderr instead (whole, not cut to the
// screen's width), and there are no tones and no countdown. A failure inside
// the error path itself ends the run through ShutDown at once; it never
// re-enters the path.
//
// What a Failure shows:
//   - a number or a text (the trap): two tones, the text on row 20, then
//     for numbers 70 and above the disk screen (70-72 with their text and a
//     15-second countdown, above 72 the end at once); for other numbers the
//     traceback on row 21; then the ECode line when there is a status, else
//     the write-down line and a 5-second countdown;
//   - a status alone (a failing service): the ECode line on row 22 and the
//     end at once, without tones.

#include <functional>

namespace grpaudit {

struct Failure;
struct ProgramState;

inline constexpr int kFirstDiskFailure = 70;  // 70 and above: the disk screen

// Shows `failure` and ends the run. Never returns.
[[noreturn]] void ErrorTrap(ProgramState& state, const Failure& failure);

// Runs `phases` under the trap: a Failure, and once state.trapArmed is set
// running out of memory, enters ErrorTrap. Anything else passes through.
void RunWithErrorTrap(ProgramState& state, const std::function<void()>& phases);

}  // namespace grpaudit

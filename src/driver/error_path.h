#pragma once
// The error path: every failure ends here. It shows what went wrong on rows
// 20-23, and the run then ends with exit status 1. In plain mode the lines of
// rows 20-22 go to stderr instead (whole, not cut to the screen's width), and
// there are no tones and no countdown. A failure inside the error path itself
// ends the path at once; it never re-enters it.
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

// Shows `failure`; returns the exit status the run ends with (1). The
// caller ends the run (ShutDown).
int ErrorTrap(ProgramState& state, const Failure& failure);

// Runs `phases` under the trap and returns the exit status they give. A
// Failure, and once state.trapArmed is set running out of memory, enters
// ErrorTrap instead, whose status is returned. Anything else passes through.
int RunWithErrorTrap(ProgramState& state, const std::function<int()>& phases);

}  // namespace grpaudit

#pragma once
// The error path: every failure ends here. It shows what went wrong on rows
// 20-23, and the run then ends with exit status 1. In plain mode the lines of
// rows 20-22 go to stderr instead (whole, not cut to the screen's width), and
// there are no tones and no countdown. A failure inside the error path itself
// ends the path at once; it never re-enters it.
//
// What a Failure shows:
//   - a platform or an explained failure (the trap): two tones, the text on row 20, then
//     for numbers 70 and above the disk screen (70-72 with their text and a
//     15-second countdown, above 72 the end at once); for other numbers the
//     traceback on row 21; then the ECode line when there is a status, else
//     the write-down line and a 5-second countdown;
//   - a failing service: the ECode line on row 22 (for the memory pool,
//     which has no status, its own line) and the end at once, without tones.

#include "driver/run_end.h"

namespace grpaudit {

struct Failure;
struct ProgramState;

inline constexpr int kFirstDiskFailure = 70;  // 70 and above: the disk screen

// Shows `failure`; returns how the run ends (status 1). The caller ends the
// run (ShutDown).
RunEnd ErrorTrap(ProgramState& state, const Failure& failure);

// The catch of the trap; call it only inside a catch block. The exception
// being handled, when it is a Failure, or once state.trapArmed is set
// running out of memory, enters ErrorTrap, whose end is returned. Anything
// else is thrown on.
RunEnd EnterErrorTrap(ProgramState& state);

}  // namespace grpaudit

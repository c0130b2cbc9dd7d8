#pragma once
// The program's spine: the command line, the phases in their fixed order,
// the help screen and the single way out.

#include <string>

namespace grpaudit {

struct ProgramState;

// The whole run: chooses the display, runs the program, and ends by throwing
// ProcessEnd with the exit status (0 report written, 1 failure, 2 help).
[[noreturn]] void RunGrpaudit(int argc, char** argv);

// The arguments joined with single blanks, leading blanks removed and a-z
// upper-cased, as DOS hands a program its command tail.
std::string CommandTail(int argc, char** argv);

// The main sequence on a prepared state, from the argument check to ShutDown.
[[noreturn]] void RunProgram(ProgramState& state, const std::string& commandTail);

// RunProgram, ending every run with ProcessEnd: whatever the error path does
// not take (a failure before the trap is armed, an unexpected exception)
// restores the terminal and ends with one line on stderr and status 1.
[[noreturn]] void RunGuarded(ProgramState& state, const std::string& commandTail);

// The calling-syntax help; ends the run with exit status 2.
[[noreturn]] void ShowSyntax(ProgramState& state);

// Disarms the trap, releases the store, leaves the last screen above the
// prompt with colours 7 on 0 and ends the run with state.exitStatus (1 when a
// step of its own fails). Throws nothing but ProcessEnd.
[[noreturn]] void ShutDown(ProgramState& state);

}  // namespace grpaudit

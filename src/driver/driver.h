#pragma once
// The program's spine: the command line, the phases in their fixed order,
// the help screen and the single way out.

#include <string>
#include <string_view>

namespace grpaudit {

struct ProgramState;

// The whole run: answers --help, -h and --version when one of them is the
// whole command line; else chooses the display and runs the program. Ends by
// throwing ProcessEnd with the exit status (0 report written or option
// answered, 1 failure, 2 help).
[[noreturn]] void RunGrpaudit(int argc, char** argv);

// The command line as typed: the arguments joined with single blanks, blanks
// removed at both ends. The whole of it is one path.
std::string TypedCommandLine(int argc, char** argv);

// The main sequence on a prepared state, from the argument check to ShutDown.
// `typed` is the command line as typed; the screen shows its DOS form.
[[noreturn]] void RunProgram(ProgramState& state, const std::string& typed);

// RunProgram, ending every run with ProcessEnd: whatever the error path does
// not take (a failure before the trap is armed, an unexpected exception)
// restores the terminal and ends with one line on stderr and status 1.
[[noreturn]] void RunGuarded(ProgramState& state, const std::string& typed);

// The calling-syntax help; ends the run with exit status 2. With the
// `unmatched` argument, one line on stderr names it once the terminal is
// given back.
[[noreturn]] void ShowSyntax(ProgramState& state, std::string_view unmatched = {});

// The help that --help asks for: the calling syntax and the options, as plain
// lines on stdout; ends the run with exit status 0.
[[noreturn]] void ShowHelp(ProgramState& state);

// Disarms the trap, releases the store, leaves the last screen above the
// prompt with colours 7 on 0 and ends the run with state.exitStatus (1 when a
// step of its own fails). Throws nothing but ProcessEnd.
[[noreturn]] void ShutDown(ProgramState& state);

}  // namespace grpaudit

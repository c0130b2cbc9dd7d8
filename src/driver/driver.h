#pragma once
// The program's spine: the command line, the phases in their fixed order,
// the help screen and the single way out.

#include <string>
#include <string_view>

#include "driver/run_end.h"

namespace grpaudit {

struct ProgramState;

// The whole run: answers --help, -h and --version when one of them is the
// whole command line; else chooses the display and runs the program. Returns
// the exit status (0 report written or option answered, 1 failure, 2 help).
int RunGrpaudit(int argc, char** argv);

// The command line as typed: the arguments joined with single blanks, blanks
// removed at both ends. The whole of it is one path.
std::string TypedCommandLine(int argc, char** argv);

// The main sequence on a prepared state, from the argument check to the
// last phase; returns how the run ends. `typed` is the command line as
// typed; the screen shows its DOS form.
RunEnd RunProgram(ProgramState& state, const std::string& typed);

// RunProgram, then ShutDown: the exit status. Whatever the error path does
// not take (a failure of the argument check, running out of memory before
// the trap is armed, an unexpected exception) restores the terminal and ends
// with one line on stderr and status 1, without ShutDown.
int RunGuarded(ProgramState& state, const std::string& typed);

// The calling-syntax help; the run ends with exit status 2. With the
// `unmatched` argument, one line on stderr names it once the terminal is
// given back.
RunEnd ShowSyntax(ProgramState& state, std::string_view unmatched = {});

// The help that --help asks for: the calling syntax and the options, as plain
// lines on stdout; the run ends with exit status 0 (1 when they could not be
// written).
RunEnd ShowHelp(ProgramState& state);

// The end of every run that reaches it, and the one place where how it ends
// becomes the exit status: disarms the trap, releases the store, leaves the
// last screen above the prompt with colours 7 on 0, gives the terminal back,
// then writes end.afterword on stderr. Returns end.status, or 1 when a step
// of its own fails. Throws nothing.
int ShutDown(ProgramState& state, const RunEnd& end);

}  // namespace grpaudit

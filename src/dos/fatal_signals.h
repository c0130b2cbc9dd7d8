#pragma once
// What must happen when the run is killed by SIGINT, SIGTERM, SIGHUP or
// SIGQUIT: the terminal is put back as it was found, a half-written report is
// removed, and the process ends with status 128 + the signal. Everything the
// handler needs is registered in advance, so it only calls async-signal-safe
// functions.

#include <string>

namespace grpaudit::dos {

// Installs the handlers, except for a signal that is ignored already (as
// nohup leaves SIGHUP). Safe to call more than once.
void InstallFatalSignalHandlers();

// An async-signal-safe function that restores the terminal; nullptr for none.
// It is also what the handler calls first.
void SetTerminalRestore(void (*restore)());

// A file being written that must not outlive an interrupted run; the
// handler removes it. ClearPartialFile once it is complete or gone.
void SetPartialFile(const std::string& hostPath);
void ClearPartialFile();

}  // namespace grpaudit::dos

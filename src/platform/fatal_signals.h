#pragma once
// What must happen when the run is ended by a signal whose default action
// would end it (SIGINT, SIGTERM, SIGHUP, SIGALRM, SIGXCPU, SIGUSR1, SIGSEGV,
// ...): the terminal is put back as it was found, the report this run has
// half written is removed, and the process dies by the signal itself, its
// default action restored, so a shell shows status 128 + the signal and
// stops a loop. Everything the handler needs is registered in advance, so it
// only calls async-signal-safe functions. SIGPIPE and SIGXFSZ are ignored
// instead: a write that fails is reported where it happens.

#include <string>

namespace grpaudit::platform {

// Installs the handlers, except for a signal that is ignored already (as
// nohup leaves SIGHUP). Safe to call more than once.
void InstallFatalSignalHandlers();

// An async-signal-safe function that restores the terminal; nullptr for none.
// It is also what the handler calls first.
void SetTerminalRestore(void (*restore)());

// A file this run created that must not outlive an interrupted run; the
// handler removes it. ClearPartialFile once it is complete or gone. Make and
// register the file (and rename and clear it) while the signals are held, so
// the handler never sees a file that is not registered yet, nor a name that
// is no longer this run's.
void SetPartialFile(const std::string& hostPath);
void ClearPartialFile();

// Holds the handled signals back for its lifetime; one that arrives
// meanwhile is delivered when the last hold ends.
class FatalSignalsHeld {
 public:
  FatalSignalsHeld();
  ~FatalSignalsHeld();
  FatalSignalsHeld(const FatalSignalsHeld&) = delete;
  FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;
};

}  // namespace grpaudit::platform

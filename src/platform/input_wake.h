#pragma once
// Cuts a wait for input (Platform::WaitForInput) short from a signal handler.
// A handler that only raised a flag could be lost: the flag is checked, the
// signal comes, and then the wait starts and lasts as long as the input stays
// silent. A wake that a handler gives before the wait starts still ends it.
// POSIX hosts only: the Windows console has no such signals.

namespace grpaudit::platform {

// Makes the wake ready; call before installing a handler that gives it.
// Safe to call more than once.
void PrepareInputWake();

// Async-signal-safe, and leaves errno as it was: the current or next wait
// for input ends at once, not ready. Does nothing before PrepareInputWake.
void WakeInputWait();

// The descriptor that a wait watches beside its input, or -1 when there is
// none; TakeInputWake empties it once it has shown ready.
int InputWakeDescriptor();
void TakeInputWake();

}  // namespace grpaudit::platform

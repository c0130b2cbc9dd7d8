#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/fatal_signals.h"

namespace grpaudit::platform {
namespace {

// Written before the handler can need them; the handler only reads.
std::atomic<void (*)()> terminalRestore{nullptr};
char partialFile[PATH_MAX + 1];
std::atomic<bool> partialFileSet{false};

// The mask in force before the outermost hold, and how many holds there are.
sigset_t maskBeforeHold;
int holds = 0;

void OnFatalSignal(int signalNumber) {
  if (auto restore = terminalRestore.load()) restore();
  if (partialFileSet.load()) ::unlink(partialFile);
  // Die by the signal itself, so that a shell or a make sees the run was
  // interrupted and stops too; the shell's status is 128 + the signal. The
  // signal is held while its handler runs, so it is let through once more.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(signalNumber, &byDefault, nullptr);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, signalNumber);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signalNumber);
  ::_exit(128 + signalNumber);  // only if the signal did not end the run after all
}

// Every signal whose default action ends the process, but SIGKILL and
// SIGSTOP, which cannot be caught, and SIGPIPE and SIGXFSZ, which are ignored.
std::vector<int> FatalSignals() {
  std::vector<int> signals = {SIGABRT, SIGALRM, SIGBUS,  SIGFPE,  SIGHUP,    SIGILL,
                              SIGINT,  SIGPOLL, SIGPROF, SIGQUIT, SIGSEGV,   SIGSYS,
                              SIGTERM, SIGTRAP, SIGUSR1, SIGUSR2, SIGVTALRM, SIGXCPU};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
  return signals;
}

sigset_t FatalSignalSet() {
  sigset_t set;
  ::sigemptyset(&set);
  for (int s : FatalSignals()) ::sigaddset(&set, s);
  return set;
}

}  // namespace

void InstallFatalSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  action.sa_mask = FatalSignalSet();
  // One call a signal sets the handler and tells what was there. A signal
  // the caller chose to ignore (nohup, a background job) is ignored again at
  // once: it must not end the run. Held meanwhile, one that arrives in
  // between is discarded when it is ignored again, never handled.
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &action.sa_mask, &before);
  for (int s : FatalSignals()) {
    struct sigaction found {};
    if (::sigaction(s, &action, &found) == 0 && found.sa_handler == SIG_IGN) {
      ::sigaction(s, &found, nullptr);
    }
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  // A reader that stops reading the progress lines, or a file-size limit,
  // must not end the run unheard: the write fails and says so.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

void SetTerminalRestore(void (*restore)()) { terminalRestore.store(restore); }

void SetPartialFile(const std::string& hostPath) {
  partialFileSet.store(false);
  if (hostPath.size() > PATH_MAX) return;
  std::memcpy(partialFile, hostPath.c_str(), hostPath.size() + 1);
  partialFileSet.store(true);
}

void ClearPartialFile() { partialFileSet.store(false); }

FatalSignalsHeld::FatalSignalsHeld() {
  const sigset_t set = FatalSignalSet();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &set, &before);
  if (holds++ == 0) maskBeforeHold = before;
}

FatalSignalsHeld::~FatalSignalsHeld() {
  if (--holds == 0) ::sigprocmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

}  // namespace grpaudit::platform

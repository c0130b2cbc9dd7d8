#include "dos/fatal_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace grpaudit::dos {
namespace {

// Written before the handler can need them; the handler only reads.
std::atomic<void (*)()> terminalRestore{nullptr};
char partialFile[PATH_MAX + 1];
std::atomic<bool> partialFileSet{false};

void OnFatalSignal(int signalNumber) {
  if (auto restore = terminalRestore.load()) restore();
  if (partialFileSet.load()) ::unlink(partialFile);
  ::_exit(128 + signalNumber);
}

}  // namespace

void InstallFatalSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  ::sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaddset(&action.sa_mask, s);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // A signal the caller chose to ignore (nohup, a background job) stays
    // ignored: the run must not end on it.
    struct sigaction found {};
    if (::sigaction(s, nullptr, &found) == 0 && found.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

void SetTerminalRestore(void (*restore)()) { terminalRestore.store(restore); }

void SetPartialFile(const std::string& hostPath) {
  partialFileSet.store(false);
  if (hostPath.size() > PATH_MAX) return;
  std::memcpy(partialFile, hostPath.c_str(), hostPath.size() + 1);
  partialFileSet.store(true);
}

void ClearPartialFile() { partialFileSet.store(false); }

}  // namespace grpaudit::dos

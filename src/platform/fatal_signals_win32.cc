// Windows has no terminating signals for a console program; it has console
// control events: Ctrl-C, Ctrl-Break, the console window closed, log-off and
// shut-down. They arrive on a thread of their own while the program goes on,
// so the handler ends the process itself, with the status the matching
// signal gives on Linux: Ctrl-C 130 (SIGINT), Ctrl-Break 131 (SIGQUIT, the
// other keyboard interrupt), a closed window 129 (SIGHUP, the terminal
// gone), log-off and shut-down 143 (SIGTERM).
//
// The handler uses what was prepared in advance: the console restore, and
// the full wide name of the half-written report. The report's file is
// opened to allow deletion, so removing it works while it is still open;
// it vanishes when the process ends. A hold is a lock that the handler
// takes too, so it never sees a report that is half registered. A crash
// (an exception nobody handles) ends the same way, with 139 (SIGSEGV).

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/fatal_signals.h"
#include "platform/wide_text.h"

namespace grpaudit::platform {
namespace {

constexpr DWORD kLongestWidePath = 32768;
// A restore that the console does not take within a second (output held by
// a selection in its window) is given up.
constexpr DWORD kRestoreTimeoutMs = 1000;
constexpr UINT kCrashStatus = 128 + 11;

std::atomic<void (*)()> terminalRestore{nullptr};
wchar_t partialFile[kLongestWidePath];
std::atomic<bool> partialFileSet{false};
std::atomic<bool> ending{false};
std::atomic<bool> installed{false};

// The holds' lock; it is recursive, so holds may nest.
CRITICAL_SECTION heldLock;
INIT_ONCE heldLockMade = INIT_ONCE_STATIC_INIT;

CRITICAL_SECTION& HeldLock() {
  ::InitOnceExecuteOnce(
      &heldLockMade,
      [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
        ::InitializeCriticalSection(&heldLock);
        return TRUE;
      },
      nullptr, nullptr);
  return heldLock;
}

UINT StatusFor(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return 128 + 2;
    case CTRL_BREAK_EVENT:
      return 128 + 3;
    case CTRL_CLOSE_EVENT:
      return 128 + 1;
    default:  // CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT
      return 128 + 15;
  }
}

DWORD WINAPI RunRestore(LPVOID) {
  if (auto restore = terminalRestore.load()) restore();
  return 0;
}

[[noreturn]] void EndRun(UINT status) {
  // A second event while the first ends the run only waits for that end.
  if (ending.exchange(true)) {
    for (;;) ::Sleep(INFINITE);
  }
  if (HANDLE restoring = ::CreateThread(nullptr, 0, RunRestore, nullptr, 0, nullptr)) {
    ::WaitForSingleObject(restoring, kRestoreTimeoutMs);
  }
  ::EnterCriticalSection(&HeldLock());
  if (partialFileSet.load()) ::DeleteFileW(partialFile);
  ::TerminateProcess(::GetCurrentProcess(), status);
  for (;;) ::Sleep(INFINITE);
}

BOOL WINAPI OnControlEvent(DWORD event) { EndRun(StatusFor(event)); }

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) { EndRun(kCrashStatus); }

}  // namespace

void InstallFatalSignalHandlers() {
  // A Ctrl-C that the parent chose to ignore (a process started in a new
  // group) is never handed to handlers, so it stays ignored.
  if (installed.exchange(true)) return;
  HeldLock();
  ::SetConsoleCtrlHandler(OnControlEvent, TRUE);
  ::SetUnhandledExceptionFilter(OnCrash);
}

void SetTerminalRestore(void (*restore)()) { terminalRestore.store(restore); }

void SetPartialFile(const std::string& hostPath) {
  partialFileSet.store(false);
  const std::wstring wide = Utf16FromUtf8(hostPath);
  // The handler must not depend on the current directory of the moment.
  const DWORD length = ::GetFullPathNameW(wide.c_str(), kLongestWidePath, partialFile, nullptr);
  if (length == 0 || length >= kLongestWidePath) return;
  partialFileSet.store(true);
}

void ClearPartialFile() { partialFileSet.store(false); }

FatalSignalsHeld::FatalSignalsHeld() { ::EnterCriticalSection(&HeldLock()); }

FatalSignalsHeld::~FatalSignalsHeld() { ::LeaveCriticalSection(&HeldLock()); }

}  // namespace grpaudit::platform

#pragma once
// Thrown by ShutDown to end the run: it unwinds to main, which returns
// `status` as the exit status, so destructors run and files are closed.

namespace grpaudit {

struct ProcessEnd {
  int status;
};

// Exit statuses users can rely on.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitHelp = 2;

}  // namespace grpaudit

#pragma once
// How a run ends. The steps and the error path return it; ShutDown alone
// turns it into the exit status, and main returns that.

#include <string>

namespace grpaudit {

// Exit statuses users can rely on.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitHelp = 2;

struct RunEnd {
  int status = kExitSuccess;
  // A line for stderr, written once the terminal is given back; empty for
  // none.
  std::string afterword;
};

}  // namespace grpaudit

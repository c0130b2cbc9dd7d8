#pragma once
// Between the terminal's shared part and its host twins
// (display_backend_posix.cc, display_backend_win32.cc): the rules of the
// full screen that hold on every host, and what each twin provides.

#include <memory>

#include "console/display.h"

namespace grpaudit {

// The full screen needs a terminal of at least this size.
inline constexpr int kMinimumColumns = 80;
inline constexpr int kMinimumRows = 24;

inline bool LargeEnough(int rows, int columns) {
  return columns >= kMinimumColumns && rows >= kMinimumRows;
}

// False when NO_COLOR is set and not empty: the screen is then drawn as on
// a monochrome display.
bool ColorAllowed();

// The twin's: the full screen on this host's terminal, or nullptr when
// this run gets plain mode (no terminal, too small, or not this run's).
std::unique_ptr<Display> OpenFullScreen();

// The twin's: seconds of a monotonic clock, fine enough (a few
// milliseconds) for pacing repaints.
double MonotonicSeconds();

}  // namespace grpaudit

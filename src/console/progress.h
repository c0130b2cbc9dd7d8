#pragma once
// What the user is told while the program works: the progress lines of the
// phases, the lines of the error screen and the help text. The framed screen
// draws them at their places; plain mode prints each progress line once, on
// stdout, when its phase starts, and the error lines on stderr. Callers make
// one call whatever the mode.

#include <string_view>

namespace grpaudit {

// A progress line: centred on `row`, or from `column` when that is not 0.
struct ProgressLine {
  int row = 0;
  std::string_view text;
  int column = 0;
};

class Progress {
 public:
  virtual ~Progress() = default;

  // The line of a phase that starts now, in the running colours.
  virtual void PhaseStarted(const ProgressLine& line) = 0;
  // The same line once its phase is done, in the done colours.
  virtual void PhaseDone(const ProgressLine& line) = 0;
  // A line of the error screen, centred on `row` in the colours in force.
  virtual void ErrorLine(int row, std::string_view text) = 0;
  // A line of the help text, below the one before.
  virtual void HelpLine(std::string_view text) = 0;
};

}  // namespace grpaudit

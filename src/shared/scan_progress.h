#pragma once
// How the log scan shows that it moves on: the spinner beside the patience
// line, which turns once per name. The scan counts the turns itself (there
// are millions a second) and asks for the turn reached to be shown once per
// line of names; the screen's side decides what a turn looks like and where.
// The framed screen implements it with its spinner cell, plain mode with
// nothing, tests with a model they read.

#include <cstddef>

namespace grpaudit {

class ScanProgress {
 public:
  virtual ~ScanProgress() = default;

  // Whether the full screen draws on the terminal (so a log that is that
  // terminal cannot also be read).
  virtual bool OnFullScreen() const = 0;
  // The turns of one round, each with a look of its own; 0 when nothing
  // shows them, and the scan then counts none.
  virtual std::size_t Round() const = 0;
  // Shows turn `step` of the round (0 to Round() - 1). The terminal hears of
  // it at the next ShowIfDue.
  virtual void Show(std::size_t step) = 0;
  // Brings the terminal up to date when a drawing is due; gives the seconds
  // until one is, or 0 (Display::ShowIfDue says how long the caller may
  // wait for its input).
  virtual double ShowIfDue() = 0;
};

}  // namespace grpaudit

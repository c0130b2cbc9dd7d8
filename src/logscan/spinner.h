#pragma once
// The scan's spinner: each Turn moves on to the next step of its round, and
// Show has the step reached shown (shared/scan_progress.h). It is turned once
// per name of the log, millions of times a second, so a turn only counts,
// and the scan shows the step once per line of names. What is shown reaches
// the terminal when the scan asks for the screen to be brought up to date,
// after every read of the log. Where nothing shows it (plain mode), a turn
// does nothing.

#include <cstddef>
#include <cstdint>

#include "shared/scan_progress.h"

namespace grpaudit {

class Spinner {
 public:
  explicit Spinner(ScanProgress& progress)
      : progress_(progress), round_(progress.Round()), step_(round_ == 0 ? 0 : round_ - 1) {}

  // Whether it stands on the full screen, which draws on the terminal.
  bool OnFullScreen() const { return progress_.OnFullScreen(); }

  void Turn() {
    if (round_ == 0) return;
    if (++step_ >= round_) step_ = 0;
    moved_ = true;
  }
  // `steps` turns at once.
  void Turn(std::uint64_t steps) {
    // Once per line of names, mostly fewer than two rounds: a division
    // would cost as much as the rest.
    const std::size_t round = round_;
    if (round == 0 || steps == 0) return;
    if (steps >= round) steps = steps < 2 * round ? steps - round : steps % round;
    step_ += static_cast<std::size_t>(steps);
    if (step_ >= round) step_ -= round;
    moved_ = true;
  }
  // Has the step of the last turn shown, if it moved since it was last
  // shown. The terminal hears of it at the next ShowIfDue.
  void Show() {
    if (!moved_) return;
    moved_ = false;
    progress_.Show(step_);
  }
  // Brings the terminal up to date with the step, and whatever else
  // changed, when a drawing is due; gives the seconds until one is, or 0.
  double ShowIfDue() { return progress_.ShowIfDue(); }

 private:
  ScanProgress& progress_;
  std::size_t round_;
  bool moved_ = false;
  std::size_t step_;  // the step shown last; the first turn shows the first
};

}  // namespace grpaudit

#pragma once
// The spinner beside the patience line: each Turn moves on to the next of its
// glyphs, and Show writes the one reached into its cell of text memory. It
// is turned once per name of the log, millions of times a second, so a turn
// only counts, and the scan shows the glyph once per line of names. The
// cell reaches the terminal when the scan asks for the screen to be brought
// up to date, after every read of the log. In plain mode, where nothing
// shows it, Show does nothing.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/console_routines.h"

namespace grpaudit {

class Spinner {
 public:
  // `glyphs` are shown in turn at `row`, `column` of page 0.
  Spinner(Console& console, std::string_view glyphs, int row, int column)
      : console_(console),
        glyphs_(glyphs),
        row_(row),
        column_(column),
        shown_(console.Screen().FullScreen() && !glyphs_.empty() && row >= 1 &&
               row <= console.Model().Rows() && column >= 1 && column <= ScreenModel::kColumns),
        step_(glyphs_.size() - 1) {}

  // Whether it stands on the full screen, which draws on the terminal.
  bool OnFullScreen() const { return console_.Screen().FullScreen(); }

  void Turn() {
    if (!shown_) return;
    if (++step_ >= glyphs_.size()) step_ = 0;
    moved_ = true;
  }
  // `steps` turns at once.
  void Turn(std::uint64_t steps) {
    // Once per line of names, mostly fewer than two rounds: a division
    // would cost as much as the rest.
    const std::size_t round = glyphs_.size();
    if (!shown_ || steps == 0 || round == 0) return;
    if (steps >= round) steps = steps < 2 * round ? steps - round : steps % round;
    step_ += static_cast<std::size_t>(steps);
    if (step_ >= round) step_ -= round;
    moved_ = true;
  }
  // Writes the glyph of the last turn into its cell, if it moved since it
  // was last shown. The terminal hears of it at the next ShowIfDue.
  void Show() {
    if (!moved_) return;
    moved_ = false;
    ScreenModel& model = console_.Model();
    model.At(0, row_, column_).character = static_cast<std::uint8_t>(glyphs_[step_]);
    model.Touch();
  }
  // Brings the terminal up to date with the cell, and whatever else
  // changed, when a drawing is due (Console::ShowIfDue); gives the seconds
  // until one is, or 0.
  double ShowIfDue() { return console_.ShowIfDue(); }

 private:
  Console& console_;
  std::string glyphs_;
  int row_;
  int column_;
  bool shown_;
  bool moved_ = false;
  std::size_t step_;  // the glyph shown last; the first turn shows the first
};

}  // namespace grpaudit

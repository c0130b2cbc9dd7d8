#pragma once
// The spinner beside the patience line: each Turn moves on to the next of its
// glyphs, and Show writes the one reached into its cell of text memory. It
// is turned once per name of the log, millions of times a second, so a turn
// only counts, and the scan shows the glyph once per line of names: the
// display draws at most 20 times a second, so no drawing could tell the
// difference. In plain mode, where nothing shows it, Show does nothing.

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
  // Shows the glyph of the last turn, if it moved since it was last shown.
  // The cell changes at once; the display hears of it every few shows, as
  // it draws at most 20 times a second anyway, and whatever is drawn next
  // takes the cell along.
  void Show() {
    if (!moved_) return;
    moved_ = false;
    ScreenModel& model = console_.Model();
    model.At(0, row_, column_).character = static_cast<std::uint8_t>(glyphs_[step_]);
    model.Touch();
    if (++unheard_ >= kShowsPerChange) {
      unheard_ = 0;
      console_.Changed();
    }
  }

 private:
  Console& console_;
  std::string glyphs_;
  int row_;
  int column_;
  bool shown_;
  bool moved_ = false;
  static constexpr int kShowsPerChange = 16;
  int unheard_ = kShowsPerChange - 1;  // the first show is heard
  std::size_t step_;                   // the glyph shown last; the first turn shows the first
};

}  // namespace grpaudit

#pragma once
// The spinner beside the patience line: each Turn shows the next of its
// glyphs at its place in text memory. It is turned once per name of the log,
// so a turn only writes one cell of the model and lets the display decide
// when to draw; in plain mode, where nothing shows it, a turn only counts.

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
        shown_(console.Screen().FullScreen() && !glyphs_.empty()),
        step_(glyphs_.size() - 1) {}

  void Turn() {
    if (!shown_) return;
    if (++step_ >= glyphs_.size()) step_ = 0;
    Show();
  }
  // `steps` turns at once: the glyph of the last is shown.
  void Turn(std::uint64_t steps) {
    if (!shown_ || steps == 0) return;
    step_ = static_cast<std::size_t>((step_ + steps % glyphs_.size()) % glyphs_.size());
    Show();
  }

 private:
  void Show() { WriteVideoText(console_, std::string_view(&glyphs_[step_], 1), 0, row_, column_); }

  Console& console_;
  std::string glyphs_;
  int row_;
  int column_;
  bool shown_;
  std::size_t step_;  // the glyph shown last; the first turn shows the first
};

}  // namespace grpaudit

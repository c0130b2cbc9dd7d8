#pragma once
// The spinner beside the patience line: each Turn shows the next of its
// glyphs at its place in text memory. It is turned once per name of the log,
// so a turn only writes one cell of the model and lets the display decide
// when to draw.

#include <string>
#include <string_view>

#include "console/console_routines.h"

namespace grpaudit {

class Console;

class Spinner {
 public:
  // `glyphs` are shown in turn at `row`, `column` of page 0.
  Spinner(Console& console, std::string_view glyphs, int row, int column)
      : console_(console), glyphs_(glyphs), row_(row), column_(column) {}

  void Turn() {
    if (glyphs_.empty()) return;
    if (++step_ >= glyphs_.size()) step_ = 0;
    WriteVideoText(console_, std::string_view(&glyphs_[step_], 1), 0, row_, column_);
  }

 private:
  Console& console_;
  std::string glyphs_;
  int row_;
  int column_;
  std::size_t step_ = static_cast<std::size_t>(-1);  // the first turn shows the first glyph
};

}  // namespace grpaudit

#include "console/screen_model.h"

#include <algorithm>
#include <cstddef>

namespace grpaudit {

// Holds the pages in one block and scrolls a band of page 0 by copying rows upward.
ScreenModel::ScreenModel(int rows)
    : scrollBottom(rows), rows_(rows), cells_(static_cast<std::size_t>(kPages) * rows * kColumns) {}

void ScreenModel::ScrollUp(int top, int bottom, std::uint8_t fill) {
  top = std::max(top, 1);
  bottom = std::min(bottom, rows_);
  if (top > bottom) return;
  // Working downward, each row is copied before it is overwritten.
  for (int row = top; row < bottom; ++row) {
    for (int column = 1; column <= kColumns; ++column) At(0, row, column) = At(0, row + 1, column);
  }
  for (int column = 1; column <= kColumns; ++column) At(0, bottom, column) = Cell{' ', fill};
  // Compared after clamping, so a top of 0 counts as a whole scroll too.
  if (top == 1 && bottom == rows_) ++wholeScrolls_;
  Touch();
}

}  // namespace grpaudit

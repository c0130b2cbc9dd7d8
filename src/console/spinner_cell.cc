/*
 * Writes a step's glyph straight into text memory and leaves the drawing to a later ShowIfDue.
 */
#include "console/spinner_cell.h"

#include <cstdint>

#include "console/console.h"
#include "console/screen_model.h"

namespace grpaudit {

// round_ is computed from glyphs_, so it must stay declared after it.
SpinnerCell::SpinnerCell(Console& console, std::string_view glyphs, int row, int column)
    : console_(console),
      glyphs_(glyphs),
      row_(row),
      column_(column),
      round_(console.Screen().FullScreen() && row >= 1 && row <= console.Model().Rows() &&
                     column >= 1 && column <= ScreenModel::kColumns
                 ? glyphs_.size()
                 : 0) {}

bool SpinnerCell::OnFullScreen() const { return console_.Screen().FullScreen(); }

// Precondition: `step` < Round(); neither it nor the cell is checked here.
void SpinnerCell::Show(std::size_t step) {
  ScreenModel& model = console_.Model();
  model.At(0, row_, column_).character = static_cast<std::uint8_t>(glyphs_[step]);
  // Writing through At() leaves Version() as it was, by which a display tells whether to redraw.
  model.Touch();
}

double SpinnerCell::ShowIfDue() { return console_.ShowIfDue(); }

}  // namespace grpaudit

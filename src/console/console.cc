/*
 * Turns cursor moves, text and colours into changes of a screen model whose rows and columns count
 * from 1. Printing and clearing write to page 0 with the current attribute and then notify the
 * display, which may put off drawing; Flush makes it draw at once. Moves, colours and the
 * scrolling region change only the model and take effect with later output.
 */
#include "console/console.h"

#include <algorithm>

#include "console/display.h"

namespace grpaudit {

// Foregrounds from 16 up add 8 to the background, which sets the blink bit: 15 on 1 gives 31, 30
// on 1 gives 158.
std::uint8_t AttributeFor(int fore, int back) {
  int value = fore <= 15 ? back * 16 + fore : (back + 8) * 16 + (fore - 16);
  return static_cast<std::uint8_t>(value & 0xFF);
}

Console::Console(Display& display)
    : display_(display), model_(std::clamp(display.Rows(), 2, ScreenModel::kMostRows)) {}

void Console::MoveToRow(int row) { model_.cursorRow = std::clamp(row, 1, model_.Rows()); }

void Console::MoveTo(int row, int column) {
  MoveToRow(row);
  model_.cursorColumn = std::clamp(column, 1, ScreenModel::kColumns);
}

void Console::Print(std::string_view text) {
  for (char c : text) {
    model_.At(0, model_.cursorRow, model_.cursorColumn) =
        Cell{static_cast<std::uint8_t>(c), model_.attribute};
    // Wraps as soon as column 80 is written, so filling the region's last row scrolls it at once.
    if (++model_.cursorColumn > ScreenModel::kColumns) {
      model_.cursorColumn = 1;
      LineFeed();
    }
  }
  if (!text.empty()) {
    model_.Touch();
    Changed();
  }
}

void Console::PrintLine(std::string_view text) {
  Print(text);
  model_.cursorColumn = 1;
  LineFeed();
  Changed();
}

void Console::LineFeed() {
  if (model_.cursorRow == model_.scrollBottom) {
    // The terminal scrolls along with a scroll of the whole screen, so it
    // must show what is about to go into its scrollback first.
    if (model_.scrollTop == 1 && model_.scrollBottom == model_.Rows()) Flush();
    model_.ScrollUp(model_.scrollTop, model_.scrollBottom, model_.attribute);
  } else if (model_.cursorRow < model_.Rows()) {
    // Outside the region's last row the cursor just moves down, and on the screen's last row it
    // stays.
    ++model_.cursorRow;
  }
}

void Console::SetColors(int fore, int back) { model_.attribute = AttributeFor(fore, back); }

void Console::SetScrollRegion(int top, int bottom) {
  model_.scrollTop = std::clamp(top, 1, model_.Rows());
  model_.scrollBottom = std::clamp(bottom, model_.scrollTop, model_.Rows());
}

void Console::ClearRegion() {
  for (int row = model_.scrollTop; row <= model_.scrollBottom; ++row) {
    for (int column = 1; column <= ScreenModel::kColumns; ++column) {
      model_.At(0, row, column) = Cell{' ', model_.attribute};
    }
  }
  model_.cursorRow = model_.scrollTop;
  model_.cursorColumn = 1;
  model_.Touch();
  Changed();
}

void Console::Flush() { display_.Show(model_, true); }

}  // namespace grpaudit

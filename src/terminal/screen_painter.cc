#include "terminal/screen_painter.h"

#include <algorithm>
#include <cstddef>

#include "terminal/terminfo.h"

namespace grpaudit {
namespace {

constexpr int kColumns = ScreenModel::kColumns;
constexpr std::uint8_t kDefaultAttribute = 0x07;  // light grey on black: the terminal's own colours

// PC colour n is ANSI colour kAnsi[n & 7]: the PC counts blue, green, red,
// ANSI red, green, blue.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string AttributeSequence(std::uint8_t attribute, ColorDepth depth) {
  std::string s;
  terminfo::Append(s, "sgr0");
  if (attribute == kDefaultAttribute) return s;
  const int fore = attribute & 0x0F;
  const int back = (attribute >> 4) & 0x07;
  const bool bright = (fore & 0x08) != 0;
  switch (depth) {
    case ColorDepth::kMonochrome:
      if (bright) terminfo::Append(s, "bold");
      if (back != 0) terminfo::Append(s, "rev");
      break;
    case ColorDepth::kEight:
      if (bright) terminfo::Append(s, "bold");
      terminfo::Append(s, "setaf", kAnsi[fore & 7]);
      terminfo::Append(s, "setab", kAnsi[back]);
      break;
    case ColorDepth::kSixteen:
      terminfo::Append(s, "setaf", kAnsi[fore & 7] + (bright ? 8 : 0));
      terminfo::Append(s, "setab", kAnsi[back]);
      break;
  }
  if ((attribute & 0x80) != 0) terminfo::Append(s, "blink");
  return s;
}

}  // namespace

ScreenPainter::ScreenPainter(const Options& options) : options_(options) {}

Cell& ScreenPainter::Shown(int row, int column) {
  return shown_[static_cast<std::size_t>(row - 1) * kColumns + (column - 1)];
}

const Cell& ScreenPainter::Shown(int row, int column) const {
  return shown_[static_cast<std::size_t>(row - 1) * kColumns + (column - 1)];
}

void ScreenPainter::MoveCursor(std::string& out, int row, int column) {
  if (cursorKnown_ && row == cursorRow_ && column == cursorColumn_) return;
  terminfo::Append(out, "cup", row - 1, column - 1);
  cursorKnown_ = true;
  cursorRow_ = row;
  cursorColumn_ = column;
}

void ScreenPainter::SetPen(std::string& out, std::uint8_t attribute) {
  if (attribute == pen_) return;
  // Made when first used: a screen uses a few of the 256, and making them
  // all cost as much as a scan of some megabytes.
  if (!sgrMade_[attribute]) {
    sgr_[attribute] = AttributeSequence(attribute, options_.colours);
    sgrMade_[attribute] = true;
  }
  out += sgr_[attribute];
  pen_ = attribute;
}

void ScreenPainter::Resize(int rows, int columns) {
  options_.rows = std::max(rows, 1);
  options_.columns = std::max(columns, 1);
  started_ = false;
}

void ScreenPainter::ScrollOne(int modelRows, std::string& out) {
  if (modelRows + offset_ < options_.rows) {
    // Room below the model: it moves down a row and its old top row stays.
    ++offset_;
  } else {
    MoveCursor(out, options_.rows, 1);
    SetPen(out, kDefaultAttribute);
    if (terminfo::Has("ind")) {
      terminfo::Append(out, "ind");
    } else {
      out += '\n';
    }
  }
  // Either way each model row now stands where the row below it was, and
  // below the last comes a row that was cleared and never drawn.
  std::copy(shown_.begin() + kColumns, shown_.end(), shown_.begin());
  std::fill(shown_.end() - kColumns, shown_.end(), Cell{' ', kDefaultAttribute});
}

void ScreenPainter::Paint(const ScreenModel& model, std::string& out) {
  const int termRows = options_.rows;
  const int termColumns = options_.columns;
  if (!started_) {
    terminfo::Append(out, "sgr0");
    terminfo::Append(out, "clear");
    // Only the model's rows are ever drawn, so the copy holds no more of a
    // taller terminal.
    shown_.assign(static_cast<std::size_t>(model.Rows()) * kColumns, Cell{' ', kDefaultAttribute});
    pen_ = kDefaultAttribute;
    cursorKnown_ = true;
    cursorRow_ = cursorColumn_ = 1;
    offset_ = 0;
    scrolls_ = model.WholeScrolls();
    started_ = true;
  }

  // Scrolls beyond a screenful leave nothing of the old screen to keep.
  const std::uint64_t scrolls = std::min<std::uint64_t>(model.WholeScrolls() - scrolls_,
                                                        static_cast<std::uint64_t>(termRows));
  for (std::uint64_t i = 0; i < scrolls; ++i) ScrollOne(model.Rows(), out);
  scrolls_ = model.WholeScrolls();

  const int rows = std::min(model.Rows(), termRows - offset_);
  const int columns = std::min(kColumns, termColumns);
  for (int row = 1; row <= rows; ++row) {
    const int termRow = row + offset_;
    for (int column = 1; column <= columns; ++column) {
      if (termRow == termRows && column == termColumns) {
        PaintLastCell(model, row, column, out);
        continue;
      }
      const Cell& wanted = model.At(0, row, column);
      Cell& shown = Shown(row, column);
      if (wanted == shown) continue;
      MoveCursor(out, termRow, column);
      SetPen(out, wanted.attribute);
      AppendGlyph(out, wanted.character, options_.glyphs);
      shown = wanted;
      // At the right margin the terminal's cursor waits to wrap; where it
      // then is depends on the terminal, so the next cell moves it anew.
      if (++cursorColumn_ > termColumns) cursorKnown_ = false;
    }
  }

  SetPen(out, kDefaultAttribute);
  MoveCursor(out, std::clamp(model.cursorRow + offset_, 1, termRows),
             std::clamp(model.cursorColumn, 1, termColumns));
}

void ScreenPainter::PaintLastCell(const ScreenModel& model, int row, int column, std::string& out) {
  const Cell& wanted = model.At(0, row, column);
  Cell& shown = Shown(row, column);
  if (wanted == shown) return;
  const int termRow = row + offset_;
  if (!terminfo::Flag("am")) {
    MoveCursor(out, termRow, column);
    SetPen(out, wanted.attribute);
    AppendGlyph(out, wanted.character, options_.glyphs);
  } else if (terminfo::Has("rmam") && terminfo::Has("smam")) {
    // Without automatic margins for the one cell, writing it moves nothing.
    MoveCursor(out, termRow, column);
    SetPen(out, wanted.attribute);
    terminfo::Append(out, "rmam");
    AppendGlyph(out, wanted.character, options_.glyphs);
    terminfo::Append(out, "smam");
  } else if (column > 1 && terminfo::Has("smir") && terminfo::Has("rmir")) {
    // The last cell's glyph goes into the cell before it; the glyph of that
    // cell, inserted in front of it, then pushes it into place.
    const Cell& before = model.At(0, row, column - 1);
    MoveCursor(out, termRow, column - 1);
    SetPen(out, wanted.attribute);
    AppendGlyph(out, wanted.character, options_.glyphs);
    cursorKnown_ = false;
    MoveCursor(out, termRow, column - 1);
    SetPen(out, before.attribute);
    terminfo::Append(out, "smir");
    AppendGlyph(out, before.character, options_.glyphs);
    terminfo::Append(out, "rmir");
    Shown(row, column - 1) = before;
  } else {
    return;  // no way without a scroll: the cell stays as the terminal has it
  }
  shown = wanted;
  // Where the cursor waits after the last column differs between terminals.
  cursorKnown_ = false;
}

void ScreenPainter::AppendRestore(std::string& out, int row, int column) const {
  terminfo::Append(out, "sgr0");
  terminfo::Append(out, "csr", 0, options_.rows - 1);
  terminfo::Append(out, "cnorm");
  const int termRow = row + offset_;
  if (termRow > options_.rows) {
    terminfo::Append(out, "cup", options_.rows - 1, 0);
    out += "\r\n";
  } else {
    terminfo::Append(out, "cup", std::max(termRow, 1) - 1,
                     std::clamp(column, 1, options_.columns) - 1);
  }
}

void ScreenPainter::AppendInterruptedRestore(std::string& out, int rows) const {
  terminfo::Append(out, "sgr0");
  terminfo::Append(out, "csr", 0, rows - 1);
  terminfo::Append(out, "cnorm");
  terminfo::Append(out, "cup", rows - 1, 0);
  out += "\r\n";
}

void ScreenPainter::AppendBell(std::string& out) const {
  if (terminfo::Has("bel")) {
    terminfo::Append(out, "bel");
  } else {
    out += '\a';
  }
}

}  // namespace grpaudit

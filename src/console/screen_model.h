#pragma once
// A model of PC text memory: 4 pages of 80 columns x `rows` cells, each a
// CP437 character byte and an attribute byte, plus the cursor, the current
// attribute and the scrolling region. Every console routine works on this
// model; a Display shows page 0 of it. Rows and columns count from 1.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace grpaudit {

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

class ScreenModel {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kPages = 4;
  // A PC's text screen has at most 256 rows (its BIOS keeps the number of
  // the last in a byte); a taller terminal shows blank rows below them, and
  // the model's memory stays the same.
  static constexpr int kMostRows = 256;

  // Precondition: 1 <= rows <= kMostRows.
  explicit ScreenModel(int rows);

  int Rows() const { return rows_; }

  // A cell of a page. Precondition: page 0-3, row 1-Rows(), column 1-80.
  // Inline: the spinner writes a cell once per name of the log.
  Cell& At(int page, int row, int column) { return cells_[Offset(page, row, column)]; }
  const Cell& At(int page, int row, int column) const { return cells_[Offset(page, row, column)]; }

  // Scrolls rows top..bottom of page 0 up by one; the new bottom row is
  // blank in `attribute`.
  void ScrollUp(int top, int bottom, std::uint8_t attribute);
  // Counts scrolls of the whole of page 0, so a display can scroll the
  // terminal as well and let the top row go to its scrollback.
  std::uint64_t WholeScrolls() const { return wholeScrolls_; }

  // Counts changes to page 0, so a display can tell whether to redraw.
  std::uint64_t Version() const { return version_; }
  void Touch() { ++version_; }

  int cursorRow = 1;
  int cursorColumn = 1;
  std::uint8_t attribute = 0x07;
  int scrollTop = 1;
  int scrollBottom;

 private:
  std::size_t Offset(int page, int row, int column) const {
    return (static_cast<std::size_t>(page) * rows_ + (row - 1)) * kColumns + (column - 1);
  }

  int rows_;
  std::vector<Cell> cells_;
  std::uint64_t version_ = 0;
  std::uint64_t wholeScrolls_ = 0;
};

}  // namespace grpaudit

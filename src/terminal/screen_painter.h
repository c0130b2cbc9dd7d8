#pragma once
// Turns page 0 of the screen model into terminal output through terminfo.
//
// The painter keeps a shadow copy of what the terminal shows and sends only
// the cells that differ, each as the glyph of its CP437 byte (never as a control
// code), in the colours of its attribute byte. It draws the model's 80
// columns from the top-left corner, which its first paint clears. A scroll
// of the whole model is sent as a scroll of the terminal (a line feed on its
// bottom row), so the top row goes to the terminal's scrollback as it would
// leave a PC screen; when the terminal has rows to spare below the model,
// the model moves down one row instead and nothing leaves the screen. It
// never sets a scrolling region.
//
// On a terminal that became smaller than the model, the model is clipped;
// on a larger one the cells beyond it stay blank.
//
// The terminal's bottom-right cell would scroll a terminal with automatic
// margins when written, so it is written with the margins switched off
// (rmam, smam), or pushed into place by an insert (smir, rmir) in the cell
// before it. Limits: a terminal with automatic margins and neither way
// keeps that cell as it had it. Terminfo must be loaded first.

#include <cstdint>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/screen_model.h"

namespace grpaudit {

enum class ColorDepth {
  kMonochrome,  // bright as bold, a background as reverse video, no colour
  kEight,       // eight ANSI colours, bright as bold
  kSixteen,     // sixteen ANSI colours
};

class ScreenPainter {
 public:
  struct Options {
    int rows = 25;  // the terminal's size
    int columns = 80;
    GlyphSet glyphs = GlyphSet::kUnicode;
    ColorDepth colours = ColorDepth::kSixteen;
  };

  explicit ScreenPainter(const Options& options);

  int Rows() const { return options_.rows; }
  int Columns() const { return options_.columns; }

  // The terminal now has `rows` x `columns`; the next Paint clears it and
  // draws everything anew.
  void Resize(int rows, int columns);
  // What the terminal shows is no longer known (another program wrote on
  // it); the next Paint clears it and draws everything anew.
  void Invalidate() { started_ = false; }

  // Appends what brings the terminal to page 0 of `model`, leaving the
  // cursor where the model has it and the terminal's default colours set.
  void Paint(const ScreenModel& model, std::string& out);

  // Appends what gives the terminal back as it was found: default colours,
  // the cursor visible, the whole screen as scrolling region, and the cursor
  // at the model's `row`, `column` (1-based). When that row is not on the
  // terminal (it shrank), the cursor goes below the last row drawn.
  void AppendRestore(std::string& out, int row, int column) const;
  // For an interrupted or stopped run on a terminal of `rows` rows: the
  // restore with the cursor on the bottom row, then a line end, so the
  // prompt comes below what was drawn.
  void AppendInterruptedRestore(std::string& out, int rows) const;
  void AppendBell(std::string& out) const;

 private:
  void ScrollOne(int modelRows, std::string& out);
  // Draws the model's cell that falls on the terminal's bottom-right cell.
  void PaintLastCell(const ScreenModel& model, int row, int column, std::string& out);
  void MoveCursor(std::string& out, int row, int column);
  void SetPen(std::string& out, std::uint8_t attribute);
  // What the terminal shows where the model's `row` is drawn.
  Cell& Shown(int row, int column);
  const Cell& Shown(int row, int column) const;

  Options options_;
  std::string sgr_[256];    // the attribute sequences, each from a reset
  bool sgrMade_[256] = {};  // which of them are made
  std::vector<Cell> shown_;
  bool started_ = false;
  std::uint64_t scrolls_ = 0;  // the model's whole scrolls already sent
  int offset_ = 0;             // terminal rows above the model's row 1
  bool cursorKnown_ = false;
  int cursorRow_ = 1, cursorColumn_ = 1;
  std::uint8_t pen_ = 0x07;
};

}  // namespace grpaudit

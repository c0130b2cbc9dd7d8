#pragma once
// Turns page 0 of the screen model into terminal output through terminfo.
//
// The painter keeps a copy of what the terminal shows and sends only the
// cells that differ, each as the glyph of its CP437 byte (never as a control
// code), in the colours of its attribute byte. It draws the model's 80
// columns from the top-left corner, which its first paint clears. When the
// whole model has scrolled up by one row, it scrolls the terminal too
// instead of redrawing every cell, so the top row goes to the terminal's
// scrollback as it would leave a PC screen. It never sets a scrolling region.
//
// Limits: on a terminal exactly 80 columns wide the bottom-right cell is
// never drawn, because writing it scrolls terminals with automatic margins;
// the frame never uses column 80. Terminfo must be loaded first.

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
    int rows = 25;
    int columns = 80;
    GlyphSet glyphs = GlyphSet::kUnicode;
    ColorDepth colours = ColorDepth::kSixteen;
  };

  explicit ScreenPainter(const Options& options);

  // Appends what brings the terminal to page 0 of `model`, leaving the
  // cursor where the model has it and the terminal's default colours set.
  void Paint(const ScreenModel& model, std::string& out);

  // Appends what gives the terminal back as it was found: default colours,
  // the cursor visible, the whole screen as scrolling region, and the cursor
  // at `row`, `column` (1-based).
  void AppendRestore(std::string& out, int row, int column) const;
  // For an interrupted run: the restore with the cursor on the bottom row,
  // then a line end, so the prompt comes below what was drawn.
  void AppendInterruptedRestore(std::string& out) const;
  void AppendBell(std::string& out) const;

 private:
  bool ScrolledByOne(const ScreenModel& model, int rows) const;
  void MoveCursor(std::string& out, int row, int column);
  void SetPen(std::string& out, std::uint8_t attribute);
  Cell& Shown(int row, int column);
  const Cell& Shown(int row, int column) const;

  Options options_;
  std::string sgr_[256];  // the attribute sequences, each from a reset
  std::vector<Cell> shown_;
  bool started_ = false;
  bool cursorKnown_ = false;
  int cursorRow_ = 1, cursorColumn_ = 1;
  std::uint8_t pen_ = 0x07;
};

}  // namespace grpaudit

// The painter's output, shown by libvterm: colours, glyphs, what a repaint
// sends and how a scroll of the model reaches the terminal.

#include "console/screen_painter.h"

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "console/screen_model.h"
#include "console/terminfo.h"
#include "vterm_screen.h"

namespace grpaudit {
namespace {

using testing::kDefaultColour;
using testing::ScreenCell;
using testing::VtermScreen;

constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Cell (row, column) of a 16 x 16 block holds attribute (row-1)*16 + column-1.
ScreenModel AllAttributes() {
  ScreenModel model(25);
  for (int a = 0; a < 256; ++a) {
    model.At(0, a / 16 + 1, a % 16 + 1) = Cell{'X', static_cast<std::uint8_t>(a)};
  }
  return model;
}

std::string PaintOnce(const char* term, ColorDepth depth, GlyphSet glyphs,
                      const ScreenModel& model) {
  EXPECT_TRUE(terminfo::Load(term, -1)) << term;
  ScreenPainter painter({model.Rows(), 80, glyphs, depth});
  std::string out;
  painter.Paint(model, out);
  return out;
}

TEST(ScreenPainterTest, EveryAttributeInSixteenColours) {
  VtermScreen vt(25, 80);
  vt.Feed(PaintOnce("xterm-256color", ColorDepth::kSixteen, GlyphSet::kUnicode, AllAttributes()));
  for (int a = 0; a < 256; ++a) {
    const ScreenCell cell = vt.Cell(a / 16 + 1, a % 16 + 1);
    const int fore = a & 0x0F, back = (a >> 4) & 7;
    if (a == 0x07) {
      EXPECT_EQ(cell.fg, kDefaultColour);
      EXPECT_EQ(cell.bg, kDefaultColour);
    } else {
      EXPECT_EQ(cell.fg, kAnsi[fore & 7] + (fore >= 8 ? 8 : 0)) << a;
      EXPECT_EQ(cell.bg, kAnsi[back]) << a;
    }
    EXPECT_FALSE(cell.bold) << a;
    EXPECT_EQ(cell.blink, (a & 0x80) != 0) << a;
  }
}

TEST(ScreenPainterTest, BrightIsBoldWithEightColours) {
  VtermScreen vt(25, 80);
  vt.Feed(PaintOnce("xterm", ColorDepth::kEight, GlyphSet::kUnicode, AllAttributes()));
  for (int a = 0; a < 256; ++a) {
    if (a == 0x07) continue;
    const ScreenCell cell = vt.Cell(a / 16 + 1, a % 16 + 1);
    EXPECT_EQ(cell.fg, kAnsi[a & 7]) << a;
    EXPECT_EQ(cell.bg, kAnsi[(a >> 4) & 7]) << a;
    EXPECT_EQ(cell.bold, (a & 0x08) != 0) << a;
  }
}

TEST(ScreenPainterTest, MonochromeSendsNoColour) {
  VtermScreen vt(25, 80);
  vt.Feed(
      PaintOnce("xterm-256color", ColorDepth::kMonochrome, GlyphSet::kUnicode, AllAttributes()));
  for (int a = 0; a < 256; ++a) {
    const ScreenCell cell = vt.Cell(a / 16 + 1, a % 16 + 1);
    EXPECT_EQ(cell.fg, kDefaultColour) << a;
    EXPECT_EQ(cell.bg, kDefaultColour) << a;
    EXPECT_EQ(cell.bold, (a & 0x08) != 0) << a;
    EXPECT_EQ(cell.reverse, (a & 0x70) != 0) << a;
    EXPECT_EQ(cell.blink, (a & 0x80) != 0) << a;
  }
}

// All 256 bytes, control codes included, land as glyphs in their own cells:
// nothing moves, clears, rings or scrolls.
TEST(ScreenPainterTest, EveryByteIsDrawnAsItsGlyph) {
  struct Case {
    GlyphSet glyphs;
    bool unicode;
  } cases[] = {{GlyphSet::kUnicode, true}, {GlyphSet::kAscii, false}};
  for (const Case& c : cases) {
    ScreenModel model(25);
    for (int b = 0; b < 256; ++b)
      model.At(0, b / 64 + 2, b % 64 + 1).character = static_cast<std::uint8_t>(b);
    model.At(0, 1, 1).character = 'T';
    model.At(0, 25, 79).character = 'B';
    model.At(0, 25, 80).character = 'Z';  // never drawn on an 80-column terminal
    model.cursorRow = 12;
    model.cursorColumn = 34;
    VtermScreen vt(25, 80);
    vt.Feed(PaintOnce("xterm-256color", ColorDepth::kSixteen, c.glyphs, model));
    for (int b = 0; b < 256; ++b) {
      std::string expected;
      AppendGlyph(expected, static_cast<std::uint8_t>(b), c.glyphs);
      EXPECT_EQ(vt.Cell(b / 64 + 2, b % 64 + 1).text, expected) << b << " unicode " << c.unicode;
    }
    EXPECT_EQ(vt.Cell(1, 1).text, "T");
    EXPECT_EQ(vt.Cell(25, 79).text, "B");
    EXPECT_EQ(vt.Cell(25, 80).text, " ");
    EXPECT_EQ(vt.Bells(), 0);
    EXPECT_EQ(vt.CursorRow(), 12);
    EXPECT_EQ(vt.CursorColumn(), 34);
    EXPECT_EQ(vt.Pen().fg, kDefaultColour);
  }
}

// A repaint sends only what changed; a scroll of the whole model is sent as
// a scroll of the terminal, not as a redraw of every cell.
TEST(ScreenPainterTest, RepaintsOnlyChangesAndScrollsWhenTheModelScrolls) {
  ASSERT_TRUE(terminfo::Load("xterm-256color", -1));
  ScreenPainter painter({25, 80, GlyphSet::kUnicode, ColorDepth::kSixteen});
  ScreenModel model(25);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 79; ++column) {
      model.At(0, row, column) = Cell{static_cast<std::uint8_t>('A' + row), 0x1B};
    }
  }
  VtermScreen vt(25, 80);
  std::string out;
  painter.Paint(model, out);
  vt.Feed(out);
  const std::size_t fullPaint = out.size();

  model.At(0, 13, 60).character = '/';
  out.clear();
  painter.Paint(model, out);
  vt.Feed(out);
  EXPECT_LT(out.size(), 40u);
  EXPECT_EQ(vt.Cell(13, 60).text, "/");

  out.clear();
  painter.Paint(model, out);
  EXPECT_LT(out.size(), 20u) << "nothing changed";

  model.ScrollUp(1, 25, 0x07);
  out.clear();
  painter.Paint(model, out);
  vt.Feed(out);
  EXPECT_LT(out.size(), fullPaint / 4);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 79; ++column) {
      std::string expected;
      AppendGlyph(expected, model.At(0, row, column).character, GlyphSet::kUnicode);
      ASSERT_EQ(vt.Cell(row, column).text, expected) << row << "," << column;
    }
  }
  EXPECT_EQ(vt.Cell(12, 60).text, "/");
  EXPECT_EQ(vt.Cell(25, 1).bg, kDefaultColour);
}

}  // namespace
}  // namespace grpaudit

// The painter's output, shown by libvterm: colours, glyphs, what a repaint
// sends and how a scroll of the model reaches the terminal.

#include "terminal/screen_painter.h"

#include <gtest/gtest.h>

#include "allocation_probe.h"
#include "console/console.h"
#include "console/console_routines.h"
#include "console/cp437.h"
#include "console/screen_model.h"
#include "fakes.h"
#include "temp_tree.h"
#include "terminal/terminfo.h"
#include "terminfo_fixtures.h"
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
    model.At(0, 25, 80).character = 'Z';  // the terminal's last cell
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
    EXPECT_EQ(vt.Cell(25, 80).text, "Z");
    EXPECT_TRUE(vt.Scrollback().empty());
    EXPECT_EQ(vt.Bells(), 0);
    EXPECT_EQ(vt.CursorRow(), 12);
    EXPECT_EQ(vt.CursorColumn(), 34);
    EXPECT_EQ(vt.Pen().fg, kDefaultColour);
  }
}

// A model filled in one colour up to column 80, as a cleared colour screen
// is: row r holds the letter 'A' + r.
ScreenModel Lettered(int rows) {
  ScreenModel model(rows);
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= 80; ++column) {
      model.At(0, row, column) = Cell{static_cast<std::uint8_t>('A' + row), 0x1B};
    }
  }
  return model;
}

std::string LetterRow(int row, int columns) {
  return std::string(static_cast<std::size_t>(columns), static_cast<char>('A' + row));
}

// A repaint sends only what changed; a scroll of the whole model is sent as
// a scroll of the terminal, so the top row reaches its scrollback, also on
// an 80-column terminal whose bottom-right cell is never drawn.
TEST(ScreenPainterTest, RepaintsOnlyChangesAndScrollsWhenTheModelScrolls) {
  for (int width : {80, 100}) {
    SCOPED_TRACE(width);
    ASSERT_TRUE(terminfo::Load("xterm-256color", -1));
    ScreenPainter painter({25, width, GlyphSet::kUnicode, ColorDepth::kSixteen});
    ScreenModel model = Lettered(25);
    VtermScreen vt(25, width);
    std::string out;
    painter.Paint(model, out);
    vt.Feed(out);
    const std::size_t fullPaint = out.size();

    model.At(0, 13, 60).character = '/';
    model.Touch();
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
    ASSERT_EQ(vt.Scrollback().size(), 1u);
    EXPECT_EQ(vt.Scrollback()[0].substr(0, 79), LetterRow(1, 79));
    EXPECT_EQ(vt.Cell(12, 60).text, "/");
    vt.Feed(
        "\x1b[12;60H"
        "N");
    for (int row = 1; row <= 24; ++row)
      ASSERT_EQ(vt.Text(row, 1, 79), LetterRow(row + 1, 79)) << row;
    EXPECT_EQ(vt.Row(25), std::string(static_cast<std::size_t>(width), ' '));
    EXPECT_EQ(vt.Cell(25, 1).bg, kDefaultColour);
  }
}

// A scroll of only part of the model is redrawn, never scrolled: nothing
// reaches the scrollback.
TEST(ScreenPainterTest, APartialScrollIsRedrawn) {
  ASSERT_TRUE(terminfo::Load("xterm-256color", -1));
  ScreenPainter painter({25, 80, GlyphSet::kUnicode, ColorDepth::kSixteen});
  ScreenModel model = Lettered(25);
  VtermScreen vt(25, 80);
  std::string out;
  painter.Paint(model, out);
  model.ScrollUp(2, 24, 0x1B);
  painter.Paint(model, out);
  vt.Feed(out);
  EXPECT_TRUE(vt.Scrollback().empty());
  EXPECT_EQ(vt.Text(1, 1, 79), LetterRow(1, 79));
  EXPECT_EQ(vt.Text(2, 1, 79), LetterRow(3, 79));
  EXPECT_EQ(vt.Text(25, 1, 79), LetterRow(25, 79));
}

// After a resize the whole model is drawn anew: clipped on a smaller
// terminal, blank beyond it on a larger one. A whole-model scroll on a
// taller terminal moves the model down instead of losing its top row; the
// restore leaves the cursor below what was drawn.
TEST(ScreenPainterTest, ResizedTerminalGetsTheWholeModelAnew) {
  struct Case {
    int rows, columns;
    int firstModelRowAfterScroll;  // terminal row 1 after the scroll
    int scrolledOff;
    int cursorRowAfterRestore;
  } cases[] = {
      {20, 70, 3, 2, 20},   // clipped; the restore's line end puts the cursor below
      {40, 100, 1, 0, 26},  // room below: the old top row stays on row 1
      {25, 80, 2, 1, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    ASSERT_TRUE(terminfo::Load("xterm-256color", -1));
    ScreenPainter painter({25, 80, GlyphSet::kUnicode, ColorDepth::kSixteen});
    ScreenModel model = Lettered(25);
    std::string out;
    painter.Paint(model, out);

    VtermScreen vt(c.rows, c.columns);
    vt.Feed("garbage left by another program");
    painter.Resize(c.rows, c.columns);
    out.clear();
    painter.Paint(model, out);
    vt.Feed(out);
    const int shown = std::min(c.rows, 25);
    const int width = std::min(c.columns, 80);
    for (int row = 1; row <= shown; ++row) {
      const int last = row == c.rows && width == c.columns ? width - 1 : width;
      ASSERT_EQ(vt.Text(row, 1, last), LetterRow(row, last)) << row;
    }
    for (int row = shown + 1; row <= c.rows; ++row) {
      ASSERT_EQ(vt.Row(row), std::string(static_cast<std::size_t>(c.columns), ' ')) << row;
    }
    if (c.columns > 80) {
      EXPECT_EQ(vt.Text(1, 81, c.columns), std::string(c.columns - 80, ' '));
    }

    model.ScrollUp(1, 25, 0x07);
    model.cursorRow = 25;
    model.cursorColumn = 1;
    out.clear();
    painter.Paint(model, out);
    painter.AppendRestore(out, model.cursorRow, model.cursorColumn);
    vt.Feed(out);
    EXPECT_EQ(static_cast<int>(vt.Scrollback().size()), c.scrolledOff);
    EXPECT_EQ(vt.Text(1, 1, 10), LetterRow(c.firstModelRowAfterScroll, 10));
    EXPECT_EQ(vt.CursorRow(), c.cursorRowAfterRestore);
    EXPECT_EQ(vt.CursorColumn(), 1);
  }
}

// The screen's memory does not grow with the terminal: a frame drawn and
// painted on one of 65,535 rows takes no block of a megabyte.
TEST(ScreenPainterTest, ATallTerminalTakesNoMoreMemory) {
  ASSERT_TRUE(terminfo::Load("xterm-256color", -1));
  constexpr int kRows = 65535;
  testing::ResetLargestAllocation();
  testing::FakePlatform clock;
  testing::RecordingDisplay display(clock, kRows);
  Console console(display);
  DrawFrame(console, {"one", "two", "three"});
  ScreenPainter painter({kRows, 80, GlyphSet::kUnicode, ColorDepth::kSixteen});
  std::string out;
  painter.Paint(console.Model(), out);
  console.Model().ScrollUp(1, console.Model().Rows(), 0x07);
  painter.Paint(console.Model(), out);
  EXPECT_LT(testing::LargestAllocation(), std::size_t{1} << 20);
}

// The terminal's bottom-right cell is drawn, in its colours, without a
// scroll, by whichever way the terminal offers: no automatic margins, the
// margins switched off for it, or an insert in the cell before it. With
// none, it is left alone rather than scroll the screen.
TEST(ScreenPainterTest, TheLastCellIsFilledWithoutAScroll) {
  testing::TempTree tree;
  ASSERT_TRUE(testing::CompileTerminfo(tree.Root(),
                                       "nomargins|no automatic margins,\n"
                                       "\tcols#80, lines#25, colors#8,\n"
                                       "\tclear=\\E[H\\E[2J, cup=\\E[%i%p1%d;%p2%dH, sgr0=\\E[m,\n"
                                       "\tsetaf=\\E[3%p1%dm, setab=\\E[4%p1%dm,\n"
                                       "margins|automatic margins and no way around them,\n"
                                       "\tam, xenl, use=nomargins,\n"));
  ::setenv("TERMINFO", tree.Root().c_str(), 1);
  struct Case {
    const char* term;
    bool filled;
  } cases[] = {
      {"xterm-256color", true},   // rmam and smam
      {"screen-256color", true},  // smir and rmir, no rmam
      {"nomargins", true},
      {"margins", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    ScreenModel model = Lettered(25);
    model.At(0, 25, 79) = Cell{'y', 0x1E};
    model.At(0, 25, 80) = Cell{'z', 0x4F};
    VtermScreen vt(25, 80);
    // libvterm starts with automatic margins on, whatever the entry says.
    if (std::string(c.term) == "nomargins") vt.Feed("\x1b[?7l");
    vt.Feed(PaintOnce(c.term, ColorDepth::kEight, GlyphSet::kUnicode, model));
    EXPECT_TRUE(vt.Scrollback().empty());
    EXPECT_EQ(vt.Text(1, 1, 80), LetterRow(1, 80));
    EXPECT_EQ(vt.Text(24, 1, 80), LetterRow(24, 80));
    EXPECT_EQ(vt.Text(25, 1, 78), LetterRow(25, 78));
    EXPECT_EQ(vt.Cell(25, 79).text, "y");
    EXPECT_EQ(vt.Cell(25, 79).bg, kAnsi[1]);
    if (c.filled) {
      EXPECT_EQ(vt.Cell(25, 80).text, "z");
      EXPECT_EQ(vt.Cell(25, 80).fg, kAnsi[7]);
      EXPECT_EQ(vt.Cell(25, 80).bg, kAnsi[4]);
    } else {
      EXPECT_EQ(vt.Cell(25, 80).text, " ");
      EXPECT_EQ(vt.Cell(25, 80).bg, kDefaultColour);
    }
  }
  ::unsetenv("TERMINFO");
}

}  // namespace
}  // namespace grpaudit

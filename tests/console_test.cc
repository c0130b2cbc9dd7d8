/*
 * Runs the console drawing routines, the countdown and the spinner cell against a fake display,
 * keyboard and clock. Most cases build a fresh Harness, call one routine, then read the result
 * back from the screen model through Row, Attr or At, so no cursor, colour or time is carried from
 * case to case. Rows and columns count from 1, and border characters are checked as raw bytes. The
 * waits are measured on the fake platform's clock, and the fake display counts the waits and the
 * keys taken.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "console/console_routines.h"
#include "console/screen_model.h"
#include "console/spinner_cell.h"
#include "fakes.h"

namespace grpaudit {
namespace {

using testing::Harness;

// The first column is 40 less half the shown length, rounded down: 5 characters start at 38, 6 at
// 37. A text of 80 is cut to 76 and starts at 2. The row is the one the cursor was on, so MoveTo
// has to come first.
TEST(CenterMessageTest, CutsTo76AndCentres) {
  struct Case {
    std::size_t length;
    int column;
  } cases[] = {{0, 40}, {5, 38}, {6, 37}, {76, 2}, {80, 2}};
  for (const Case& c : cases) {
    Harness h;
    h.console.MoveTo(10, 1);
    CenterMessage(h.console, std::string(c.length, 'x'));
    const int shown = static_cast<int>(std::min<std::size_t>(c.length, 76));
    EXPECT_EQ(h.console.Model().cursorColumn, c.column + shown) << c.length;
    // Blanks from the cursor to column 80 show that the cut text is dropped and not written on:
    // for 80 characters the cursor stops at 78 and three blanks follow.
    EXPECT_EQ(h.Row(10, c.column + shown, 80), std::string(81 - c.column - shown, ' ')) << c.length;
    if (c.length > 0) {
      EXPECT_EQ(h.console.Model().At(0, 10, c.column).character, 'x') << c.length;
    }
  }
}

// On a colour display background 0 becomes 1, and foregrounds 15, 7 and 31 become 14, 11 and 30; 3
// on 2 passes unchanged. A monochrome display ends up with background 0 or 7: 3 on 6 gives 7 on 0,
// and 20 on 0 gives 31 on 0, which keeps the 16 that was added to the foreground.
TEST(ApplyColorsTest, MapsForColorAndMonochromeDisplays) {
  struct Case {
    bool color;
    std::int16_t fore, back, wantFore, wantBack;
  } cases[] = {
      {true, 15, 0, 14, 1}, {true, 7, 0, 11, 1},   {true, 11, 0, 11, 1}, {true, 31, 0, 30, 1},
      {true, 0, 7, 0, 7},   {true, 15, 7, 14, 7},  {true, 3, 2, 3, 2},   {false, 15, 0, 15, 0},
      {false, 7, 0, 7, 0},  {false, 11, 0, 15, 0}, {false, 3, 6, 7, 0},  {false, 20, 0, 31, 0},
      {false, 0, 7, 0, 7},  {false, 15, 7, 0, 7},  {false, 31, 7, 0, 7},
  };
  for (const Case& c : cases) {
    Harness h;
    h.display.color = c.color;
    const ColorPair set = ApplyColors(h.console, ColorPair{c.fore, c.back});
    const std::string what = std::to_string(c.fore) + " on " + std::to_string(c.back) +
                             (c.color ? " colour" : " monochrome");
    EXPECT_EQ(set.fore, c.wantFore) << what;
    EXPECT_EQ(set.back, c.wantBack) << what;
    EXPECT_EQ(h.console.Model().attribute, AttributeFor(c.wantFore, c.wantBack)) << what;
    const VideoProbe probe = ProbeVideo(h.console);
    EXPECT_EQ((probe.adapterFlags & kColorAdapter) != 0, c.color) << what;
    EXPECT_EQ(probe.adapterFlags & kVgaOnly, 0) << what;
  }
}

TEST(ScreenRowsTest, AreTheDisplayRows) {
  for (int rows : {24, 25, 43, 50}) {
    Harness h(rows);
    EXPECT_EQ(ScreenRows(h.console), rows);
  }
}

// Title n keeps row n + 1 even when one before it is empty, and the separator goes one row below
// the last title that is not empty. "One", "", "Three" therefore leaves row 3 blank and puts the
// separator on row 5. With no title there is no separator, and the result is 0.
TEST(DrawFrameTest, TitlesKeepTheirRowsAndTheSeparatorFollowsTheLastShown) {
  struct Case {
    const char *title1, *title2, *title3;
    int separatorRow;
  } cases[] = {{"One", "Two", "Three", 5},
               {"", "Two", "", 4},
               {"One", "", "Three", 5},
               {"One", "", "", 3},
               {"", "", "", 0}};
  // 77 characters fill columns 2 to 78, between the corners in columns 1 and 79.
  const std::string border(77, '\xCD');
  for (const Case& c : cases) {
    Harness h;
    const int separatorRow = DrawFrame(h.console, {c.title1, c.title2, c.title3});
    const std::string what = std::string(c.title1) + "/" + c.title2 + "/" + c.title3;
    EXPECT_EQ(separatorRow, c.separatorRow) << what;
    EXPECT_EQ(h.Row(1, 1, 79), "\xC9" + border + "\xBB") << what;
    EXPECT_EQ(h.Row(25, 1, 79), "\xC8" + border + "\xBC") << what;
    const char* titles[] = {c.title1, c.title2, c.title3};
    for (int row = 2; row <= 24; ++row) {
      if (row == c.separatorRow) {
        EXPECT_EQ(h.Row(row, 1, 79), "\xCC" + border + "\xB9") << what;
        continue;
      }
      EXPECT_EQ(h.Row(row, 1, 1), "\xBA") << what << " row " << row;
      EXPECT_EQ(h.Row(row, 79, 79), "\xBA") << what << " row " << row;
      // Rows 2 to 4 map to titles 0 to 2. A separator that falls on one of these rows has already
      // been skipped above.
      const std::string title = row <= 4 ? titles[row - 2] : "";
      // Inside starts at column 2, so 38 - size / 2 blanks put a title where CenterMessage would:
      // "Three" follows 36 blanks and starts at column 38.
      const std::string centred =
          title.empty() ? "" : std::string(38 - title.size() / 2, ' ') + title;
      EXPECT_EQ(h.Inside(row), centred) << what << " row " << row;
    }
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(h.Row(row, 80, 80), " ") << what;  // column 80 is never drawn
      for (int column = 1; column <= 80; ++column) {
        // The background sits in the high four bits: 1 * 16 + 11 = 0x1B. ASSERT stops at the first
        // wrong cell, where EXPECT could report 2,000 of them.
        ASSERT_EQ(h.Attr(row, column), 0x1B) << what << " " << row << "," << column;  // 11 on 1
      }
    }
  }
}

class ClearLinesTest : public ::testing::Test {
 protected:
  // A framed screen with text on every row inside the frame.
  void SetUp() override {
    DrawFrame(h.console, {});
    for (int row = 2; row <= 24; ++row) {
      h.console.MoveTo(row, 2);
      // The text ends at column 78, so the right border in column 79 survives the setup.
      h.console.Print(std::string(77, 'x'));
    }
  }
  void Clear(int first, int last) { ClearLines(h.console, first, last); }
  Harness h;
};

TEST_F(ClearLinesTest, BlanksTheInsideOfTheRowsOnly) {
  Clear(20, 23);
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(h.Row(row, 2, 78), std::string(77, row >= 20 && row <= 23 ? ' ' : 'x')) << row;
    EXPECT_EQ(h.Row(row, 1, 1), "\xBA") << row;
    EXPECT_EQ(h.Row(row, 79, 79), "\xBA") << row;
  }
}

// Only the row number is limited. The bottom border gets no protection: clearing to row 30 stops
// at row 25 but blanks columns 2 to 78 there, leaving the two corners.
TEST_F(ClearLinesTest, LastRowIsClampedToTheScreen) {
  Clear(20, 30);
  for (int row = 20; row <= 24; ++row) EXPECT_EQ(h.Row(row, 2, 78), std::string(77, ' ')) << row;
  EXPECT_EQ(h.Row(25, 1, 80),
            std::string("\xC8") + std::string(77, ' ') + "\xBC ");  // the border's inside too
  EXPECT_EQ(h.Row(19, 2, 78), std::string(77, 'x'));
}

TEST_F(ClearLinesTest, FirstRowBelowLastRowBlanksNothing) {
  Clear(21, 20);
  for (int row = 2; row <= 24; ++row) EXPECT_EQ(h.Row(row, 2, 78), std::string(77, 'x')) << row;
}

// With 30 rows the limit is 30 and not 25, so it has to come from the display's own row count.
TEST(ClearLinesProbeTest, ClampsToTheRowsOfATallerScreen) {
  Harness h(30);
  for (int row = 27; row <= 30; ++row) {
    h.console.MoveTo(row, 2);
    h.console.Print("x");
  }
  ClearLines(h.console, 28, 40);
  EXPECT_EQ(h.Row(27, 2, 2), "x");
  for (int row = 28; row <= 30; ++row) EXPECT_EQ(h.Row(row, 2, 2), " ") << row;
}

// The fake clock starts at 09:41:00.00, so the tenths count changes at
// .05, .15, ... seconds after the call.
TEST(CountdownWaitTest, WaitsFiftyTenthsWithoutAKey) {
  Harness h;
  const double start = h.platform.seconds;
  CountdownWait(h.console, h.platform, 5);
  // Fifty changes of the tenths count, the first after 0.05 s: 0.05 + 49 * 0.1 = 4.95, a little
  // less than five full seconds.
  EXPECT_NEAR(h.platform.seconds - start, 4.95, 0.005);
  EXPECT_LE(h.display.waits, 60);  // about one wait a tenth: no busy loop
  EXPECT_EQ(h.display.keysTaken, 0);
}

// The key is noticed when the tenths count next changes: pressed at 1.23, it ends the wait at
// 1.25. One already waiting still costs the time to the first change, 0.05.
TEST(CountdownWaitTest, AKeyEndsTheWaitAtTheNextTenthAndIsTaken) {
  struct Case {
    double keyAfter, endsAfter;
  } cases[] = {{1.23, 1.25}, {0.0, 0.05}, {-0.5, 0.05}};  // -0.5: waiting before the call
  for (const Case& c : cases) {
    Harness h;
    const double start = h.platform.seconds;
    h.display.keyAt = start + c.keyAfter;
    CountdownWait(h.console, h.platform, 5);
    EXPECT_NEAR(h.platform.seconds - start, c.endsAfter, 0.005) << c.keyAfter;
    EXPECT_EQ(h.display.keysTaken, 1) << c.keyAfter;
  }
}

TEST(CountdownWaitTest, ReturnsAtOnceBelowOneOrWithoutAKeyboard) {
  struct Case {
    int seconds;
    bool fullScreen, keyboard;
  } cases[] = {{0, true, true}, {-1, true, true}, {5, false, false}, {5, true, false}};
  for (const Case& c : cases) {
    Harness h;
    h.display.fullScreen = c.fullScreen;
    h.display.keyboard = c.keyboard;
    h.display.keyAt = h.platform.seconds - 1;  // a key is waiting, and stays
    const double start = h.platform.seconds;
    CountdownWait(h.console, h.platform, c.seconds);
    // Exact equality is meant here: the fake clock must not move at all, not even by one short
    // wait.
    EXPECT_EQ(h.platform.seconds, start) << c.seconds;
    EXPECT_EQ(h.display.keysTaken, 0) << c.seconds;
  }
}

// The glyph of a step of the scan's spinner goes into the character of its
// cell on page 0, the page on the display; the colours there, the cursor and
// the other pages stay as they are. Off the full screen, or off the screen,
// the cell has no steps.
TEST(SpinnerCellTest, ShowWritesTheCharacterOfItsCellOnly) {
  Harness h;
  h.console.SetColors(14, 1);
  h.console.MoveTo(13, 20);
  h.console.Print("....");
  // Other colours and another cursor position are set after the dots are printed, so a Show that
  // wrote through the console's current state would be caught by the checks below.
  h.console.SetColors(7, 0);
  h.console.MoveTo(5, 5);
  const ScreenModel& model = h.console.Model();
  const std::uint64_t version = model.Version();

  SpinnerCell cell(h.console, "/-", 13, 21);
  EXPECT_EQ(cell.Round(), 2u);
  cell.Show(0);
  EXPECT_EQ(model.At(0, 13, 21).character, '/');
  EXPECT_EQ(model.At(0, 13, 21).attribute, AttributeFor(14, 1));
  EXPECT_EQ(model.At(0, 13, 22).character, '.');
  for (int p = 1; p < ScreenModel::kPages; ++p) EXPECT_EQ(model.At(p, 13, 21).character, ' ');
  EXPECT_EQ(model.cursorRow, 5);
  EXPECT_EQ(model.cursorColumn, 5);
  EXPECT_NE(model.Version(), version);

  // Row 26 and column 81 each lie one past the screen. The last case repeats the position that
  // worked above, so only leaving the full screen can account for its 0.
  EXPECT_EQ(SpinnerCell(h.console, "/-", 26, 21).Round(), 0u);
  EXPECT_EQ(SpinnerCell(h.console, "/-", 13, 81).Round(), 0u);
  h.display.fullScreen = false;
  EXPECT_EQ(SpinnerCell(h.console, "/-", 13, 21).Round(), 0u);
}

}  // namespace
}  // namespace grpaudit

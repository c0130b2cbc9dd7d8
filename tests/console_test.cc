#include "console/console.h"

#include <gtest/gtest.h>

#include "console/console_routines.h"
#include "console/screen_model.h"
#include "fakes.h"

namespace grpaudit {
namespace {

using testing::Harness;

TEST(CenterMessageTest, CutsTo76AndCentres) {
  struct Case {
    std::size_t length;
    int column;
  } cases[] = {{0, 40}, {5, 38}, {6, 37}, {76, 2}, {80, 2}};
  for (const Case& c : cases) {
    Harness h;
    h.console.MoveTo(10, 1);
    h.state.messageLine = std::string(c.length, 'x');
    CenterMessage(h.state);
    EXPECT_EQ(h.state.messageLine.size(), std::min<std::size_t>(c.length, 76)) << c.length;
    EXPECT_EQ(h.console.Model().cursorColumn,
              c.column + static_cast<int>(h.state.messageLine.size()))
        << c.length;
    if (c.length > 0) {
      EXPECT_EQ(h.console.Model().At(0, 10, c.column).character, 'x') << c.length;
    }
  }
}

TEST(ApplyColorsTest, MapsForColourAndMonochromeDisplays) {
  struct Case {
    bool colour;
    std::int16_t fore, back, wantFore, wantBack;
  } cases[] = {
      {true, 15, 0, 14, 1}, {true, 7, 0, 11, 1},   {true, 11, 0, 11, 1}, {true, 31, 0, 30, 1},
      {true, 0, 7, 0, 7},   {true, 15, 7, 14, 7},  {true, 3, 2, 3, 2},   {false, 15, 0, 15, 0},
      {false, 7, 0, 7, 0},  {false, 11, 0, 15, 0}, {false, 3, 6, 7, 0},  {false, 20, 0, 31, 0},
      {false, 0, 7, 0, 7},  {false, 15, 7, 0, 7},  {false, 31, 7, 0, 7},
  };
  for (const Case& c : cases) {
    Harness h;
    h.display.colour = c.colour;
    h.state.foreColor = c.fore;
    h.state.backColor = c.back;
    ApplyColors(h.state);
    const std::string what = std::to_string(c.fore) + " on " + std::to_string(c.back) +
                             (c.colour ? " colour" : " monochrome");
    EXPECT_EQ(h.state.foreColor, c.wantFore) << what;
    EXPECT_EQ(h.state.backColor, c.wantBack) << what;
    EXPECT_EQ(h.console.Model().attribute, AttributeFor(c.wantFore, c.wantBack)) << what;
    EXPECT_EQ((h.state.adapterFlags & 0x80) != 0, c.colour) << what;
    EXPECT_EQ(h.state.adapterFlags & 0x40, 0) << what;
  }
}

TEST(ApplyColorsTest, ScreenRowsAreTheDisplayRows) {
  for (int rows : {24, 25, 43, 50}) {
    Harness h(rows);
    ApplyColors(h.state);
    EXPECT_EQ(h.state.screenRows, rows);
  }
}

TEST(DrawFrameTest, TitlesKeepTheirRowsAndTheSeparatorFollowsTheLastShown) {
  struct Case {
    const char *title1, *title2, *title3;
    int separatorRow;
  } cases[] = {{"One", "Two", "Three", 5},
               {"", "Two", "", 4},
               {"One", "", "Three", 5},
               {"One", "", "", 3},
               {"", "", "", 0}};
  const std::string border(77, '\xCD');
  for (const Case& c : cases) {
    Harness h;
    h.state.title1 = c.title1;
    h.state.title2 = c.title2;
    h.state.title3 = c.title3;
    DrawFrame(h.state);
    const std::string what = std::string(c.title1) + "/" + c.title2 + "/" + c.title3;
    EXPECT_EQ(h.state.separatorRow, c.separatorRow) << what;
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
      const std::string title = row <= 4 ? titles[row - 2] : "";
      const std::string centred =
          title.empty() ? "" : std::string(38 - title.size() / 2, ' ') + title;
      EXPECT_EQ(h.Inside(row), centred) << what << " row " << row;
    }
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(h.Row(row, 80, 80), " ") << what;  // column 80 is never drawn
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(h.Attr(row, column), 0x1B) << what << " " << row << "," << column;  // 11 on 1
      }
    }
  }
}

class ClearLinesTest : public ::testing::Test {
 protected:
  // A framed screen with text on every row inside the frame.
  void SetUp() override {
    DrawFrame(h.state);
    for (int row = 2; row <= 24; ++row) {
      h.console.MoveTo(row, 2);
      h.console.Print(std::string(77, 'x'));
    }
  }
  void Clear(int first, int last) {
    h.state.firstRow = static_cast<std::int16_t>(first);
    h.state.lastRow = static_cast<std::int16_t>(last);
    ClearLines(h.state);
  }
  Harness h;
};

TEST_F(ClearLinesTest, BlanksTheInsideOfTheRowsOnly) {
  Clear(20, 23);
  EXPECT_EQ(h.state.blankLine, std::string(77, ' '));
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(h.Row(row, 2, 78), std::string(77, row >= 20 && row <= 23 ? ' ' : 'x')) << row;
    EXPECT_EQ(h.Row(row, 1, 1), "\xBA") << row;
    EXPECT_EQ(h.Row(row, 79, 79), "\xBA") << row;
  }
}

TEST_F(ClearLinesTest, LastRowIsClampedToTheScreen) {
  Clear(20, 30);
  EXPECT_EQ(h.state.lastRow, 25);
  for (int row = 20; row <= 24; ++row) EXPECT_EQ(h.Row(row, 2, 78), std::string(77, ' ')) << row;
  EXPECT_EQ(h.Row(25, 1, 80), "\xC8" + std::string(77, ' ') + "\xBC ");  // the border's inside too
  EXPECT_EQ(h.Row(19, 2, 78), std::string(77, 'x'));
}

TEST_F(ClearLinesTest, FirstRowBelowLastRowBlanksNothing) {
  Clear(21, 20);
  for (int row = 2; row <= 24; ++row) EXPECT_EQ(h.Row(row, 2, 78), std::string(77, 'x')) << row;
}

TEST(ClearLinesProbeTest, ProbesTheRowsWhenNoColoursWereApplied) {
  Harness h(30);
  h.state.firstRow = 28;
  h.state.lastRow = 40;
  ClearLines(h.state);
  EXPECT_EQ(h.state.screenRows, 30);
  EXPECT_EQ(h.state.lastRow, 30);
}

// The fake clock starts at 09:41:00.00, so the tenths count changes at
// .05, .15, ... seconds after the call.
TEST(CountdownWaitTest, WaitsFiftyTenthsWithoutAKey) {
  Harness h;
  const double start = h.platform.seconds;
  h.state.countdownSeconds = 5;
  CountdownWait(h.state);
  EXPECT_EQ(h.state.countdownSeconds, 0);
  EXPECT_NEAR(h.platform.seconds - start, 4.95, 0.005);
  EXPECT_LE(h.display.waits, 60);  // about one wait a tenth: no busy loop
  EXPECT_EQ(h.display.keysTaken, 0);
}

TEST(CountdownWaitTest, AKeyEndsTheWaitAtTheNextTenthAndIsTaken) {
  struct Case {
    double keyAfter, endsAfter;
  } cases[] = {{1.23, 1.25}, {0.0, 0.05}, {-0.5, 0.05}};  // -0.5: waiting before the call
  for (const Case& c : cases) {
    Harness h;
    const double start = h.platform.seconds;
    h.display.keyAt = start + c.keyAfter;
    h.state.countdownSeconds = 5;
    CountdownWait(h.state);
    EXPECT_EQ(h.state.countdownSeconds, 0) << c.keyAfter;
    EXPECT_NEAR(h.platform.seconds - start, c.endsAfter, 0.005) << c.keyAfter;
    EXPECT_EQ(h.display.keysTaken, 1) << c.keyAfter;
  }
}

TEST(CountdownWaitTest, ReturnsAtOnceBelowOneOrWithoutAKeyboard) {
  struct Case {
    std::int16_t seconds;
    bool fullScreen, keyboard;
    std::int16_t after;
  } cases[] = {
      {0, true, true, 0}, {-1, true, true, -10}, {5, false, false, 0}, {5, true, false, 0}};
  for (const Case& c : cases) {
    Harness h;
    h.display.fullScreen = c.fullScreen;
    h.display.keyboard = c.keyboard;
    h.display.keyAt = h.platform.seconds - 1;  // a key is waiting, and stays
    const double start = h.platform.seconds;
    h.state.countdownSeconds = c.seconds;
    CountdownWait(h.state);
    EXPECT_EQ(h.state.countdownSeconds, c.after) << c.seconds;
    EXPECT_EQ(h.platform.seconds, start) << c.seconds;
    EXPECT_EQ(h.display.keysTaken, 0) << c.seconds;
  }
}

// Only page 0 is on the display; pages 1-3 are kept but not shown.
TEST(WriteVideoTextTest, WritesCharactersOfTheGivenPageOnly) {
  struct Case {
    std::int16_t page;
    bool writes;
  } cases[] = {{4, false}, {-1, false}, {1, true}, {3, true}, {0, true}};
  for (const Case& c : cases) {
    Harness h;
    h.console.SetColors(14, 1);
    h.console.MoveTo(13, 20);
    h.console.Print("....");
    h.console.MoveTo(5, 5);
    const ScreenModel& model = h.console.Model();
    const std::uint64_t version = model.Version();

    std::string text = "/-";
    std::int16_t page = c.page, row = 13, column = 21;
    WriteVideoText(h.console, text, page, row, column);
    for (int p = 0; p < ScreenModel::kPages; ++p) {
      const char before = p == 0 ? '.' : ' ';
      const bool written = c.writes && p == c.page;
      EXPECT_EQ(model.At(p, 13, 21).character, written ? '/' : before) << c.page << " on " << p;
      EXPECT_EQ(model.At(p, 13, 22).character, written ? '-' : before) << c.page << " on " << p;
      EXPECT_EQ(model.At(p, 13, 21).attribute, p == 0 ? AttributeFor(14, 1) : 0x07) << c.page;
    }
    EXPECT_EQ(model.cursorRow, 5) << c.page;
    EXPECT_EQ(model.cursorColumn, 5) << c.page;
    EXPECT_EQ(model.Version() != version, c.page == 0) << c.page;
  }
}

TEST(WriteVideoTextTest, PageOneRowOneColumnOneIsTheStartOfPageOne) {
  Harness h;
  std::string text = "AB";
  std::int16_t page = 1, row = 1, column = 1;
  WriteVideoText(h.console, text, page, row, column);
  EXPECT_EQ(h.console.Model().At(1, 1, 1).character, 'A');
  EXPECT_EQ(h.console.Model().At(1, 1, 2).character, 'B');
  EXPECT_EQ(h.console.Model().At(0, 1, 1).character, ' ');
}

}  // namespace
}  // namespace grpaudit

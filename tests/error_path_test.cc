#include "driver/error_path.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dos/platform_failure.h"
#include "console/colors.h"
#include "console/console_routines.h"
#include "driver/driver.h"
#include "driver/process_end.h"
#include "fakes.h"
#include "run_phase.h"

namespace grpaudit {
namespace {

using testing::Harness;
using testing::RunPhase;

const std::string kWriteDown = ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<";
const std::string kFiveSeconds = " Program will terminate in 5 seconds - or strike any key ";
const std::string kFifteenSeconds = "Program will terminate in 15 seconds - or strike any key";
const std::string kDisk70 = "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY";
const std::string kDisk71 = "FLOPPY DISK DOOR IS OPEN - CLOSE IT, THEN START OVER";
const std::string kDisk72 = "FAULTY FLOPPY DISK - PLEASE USE ANOTHER";
const std::string kLogProblem = "Problem reading C:\\WC\\UUCP.LOG";

constexpr std::uint8_t kRunningAttr = 0x1E;  // yellow on blue: 15 on 0 on a colour display
constexpr std::uint8_t kGreyOnBlack = 0x07;
constexpr double kTones = 0.22;  // two tones of 0.11 s

// What Harness::Inside shows for `text` centred on its row.
std::string Centred(const std::string& text) {
  if (text.empty()) return "";
  std::string row(40 - text.size() / 2 - 2, ' ');
  row += text;
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// ShutDown's last line end scrolls the screen up one row, as it did on DOS,
// so row r of the error screen ends up on row r - 1.
std::string EndRow(const Harness& h, int row) { return h.Inside(row - 1); }
std::uint8_t EndAttr(const Harness& h, int row, int column) { return h.Attr(row - 1, column); }

// The screen as a phase leaves it: the frame, the running colours in force
// and stale text on rows 20-23, which the error path blanks or keeps.
void PrepareScreen(Harness& h) {
  h.state.title1 = " T1";
  DrawFrame(h.state);
  h.state.foreColor = kRunningColors.fore;
  h.state.backColor = kRunningColors.back;
  ApplyColors(h.state);
  for (int row = 20; row <= 23; ++row) {
    h.console.MoveTo(row, 2);
    h.console.Print("stale " + std::to_string(row));
  }
  h.state.Element = 5000;
}

enum class Entry { kTrap, kFinishFailure, kECodeScreen };

struct EndCase {
  const char* name;
  Entry entry;
  std::int16_t number;  // for ErrorTrap
  std::string errorText;
  std::int16_t ECode;
  std::int16_t Element;
  bool row20Unchanged;              // the entry leaves row 20 as it was
  std::array<std::string, 4> rows;  // rows 20-23; row 20 ignored when unchanged
  bool tones;
  double wait;  // seconds of countdown
};

const std::string kStale20 = "stale 20";

// clang-format off
const EndCase kEndCases[] = {
    {"platform 1-69, ECode 0", Entry::kTrap, 53, kLogProblem, 0, 5000, false,
     {kLogProblem, " ++ TRACEBACK: 53", kWriteDown, kFiveSeconds}, true, 5},
    {"platform 69, no errorText", Entry::kTrap, 69, "", 0, 5000, false,
     {"", " ++ TRACEBACK: 69", kWriteDown, kFiveSeconds}, true, 5},
    {"platform 70", Entry::kTrap, 70, kLogProblem, 0, 5000, false,
     {kLogProblem, "", kDisk70, kFifteenSeconds}, true, 15},
    {"platform 71", Entry::kTrap, 71, kLogProblem, 0, 5000, false,
     {kLogProblem, "", kDisk71, kFifteenSeconds}, true, 15},
    {"platform 72, ECode set", Entry::kTrap, 72, kLogProblem, 258, 5000, false,
     {kLogProblem, "", kDisk72, kFifteenSeconds}, true, 15},
    {"platform 73", Entry::kTrap, 73, kLogProblem, 0, 5000, false,
     {kLogProblem, "", "", ""}, true, 0},
    {"phase's own, ECode 0", Entry::kTrap, 0, "Unsupported MAKEWILD version: 9", 0, 5000, false,
     {"Unsupported MAKEWILD version: 9", "", kWriteDown, kFiveSeconds}, true, 5},
    {"phase's own, ECode set", Entry::kTrap, 0, "Unable to locate MAKEWILD.DAT", 258, 5000, false,
     {"Unable to locate MAKEWILD.DAT", "", "ECode error: 258, Element: 5000", ""}, true, 0},
    {"platform 1-69, ECode set", Entry::kTrap, 53, kLogProblem, 258, 5000, false,
     {kLogProblem, "", "ECode error: 258, Element: 5000", ""}, true, 0},
    {"store failure", Entry::kFinishFailure, 0, "", 8, 5001, true,
     {kStale20, "", "ECode error: 8, Element: 5001", ""}, false, 0},
    {"configuration file service", Entry::kECodeScreen, 0, "", -1, 5000, true,
     {kStale20, "", "ECode error:-1, Element: 5000", ""}, false, 0},
};
// clang-format on

std::optional<int> RunCase(Harness& h, const EndCase& c) {
  PrepareScreen(h);
  h.state.errorText = c.errorText;
  h.state.ECode = c.ECode;
  h.state.Element = c.Element;
  return RunPhase([&] {
    switch (c.entry) {
      case Entry::kTrap:
        ErrorTrap(h.state, c.number);
      case Entry::kFinishFailure:
        FinishFailure(h.state);
      case Entry::kECodeScreen:
        ECodeErrorScreen(h.state);
    }
  });
}

TEST(ErrorPathTest, EveryKindOfEndOnTheScreen) {
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(c.name);
    Harness h;
    const double start = h.platform.seconds;
    EXPECT_EQ(RunCase(h, c), kExitFailure);

    for (int i = 0; i < 4; ++i) {
      const int row = 20 + i;
      if (i == 0 && c.row20Unchanged) {
        EXPECT_EQ(EndRow(h, row), kStale20);
        continue;
      }
      EXPECT_EQ(EndRow(h, row), Centred(c.rows[i])) << "row " << row;
      // Blanked and written in the colours in force, but for the 15-second line.
      const bool grey = row == 23 && c.rows[i] == kFifteenSeconds;
      EXPECT_EQ(EndAttr(h, row, 40), grey ? kGreyOnBlack : kRunningAttr) << "row " << row;
    }

    if (c.tones) {
      ASSERT_EQ(h.display.bells.size(), 2u);
      EXPECT_NEAR(h.display.bells[0], start, 1e-9);
      EXPECT_NEAR(h.display.bells[1] - h.display.bells[0], 0.11, 1e-9);
    } else {
      EXPECT_TRUE(h.display.bells.empty());
    }
    EXPECT_NEAR(h.display.waited - (c.tones ? kTones : 0), c.wait, 0.1);
    EXPECT_EQ(h.display.restores, 1);
    EXPECT_FALSE(h.state.trapArmed);
    EXPECT_EQ(h.state.errNum, c.entry == Entry::kTrap ? c.number : 0);
  }
}

TEST(ErrorPathTest, PlainModeTellsTheTextsOnStderrInOrder) {
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.display.fullScreen = false;
    EXPECT_EQ(RunCase(h, c), kExitFailure);

    std::vector<std::string> expected;
    for (int i = c.row20Unchanged ? 1 : 0; i < 3; ++i) {
      if (!c.rows[i].empty()) expected.push_back(c.rows[i]);
    }
    EXPECT_EQ(h.display.complained, expected);
    EXPECT_TRUE(h.display.bells.empty());
    EXPECT_EQ(h.display.waited, 0);
    EXPECT_EQ(h.display.restores, 1);
  }
}

TEST(ErrorPathTest, PlainModeTellsALongTextWhole) {
  Harness h;
  h.display.fullScreen = false;
  PrepareScreen(h);
  h.state.errorText = "Problem reading " + std::string(90, 'L');
  EXPECT_EQ(RunPhase([&] { ErrorTrap(h.state, 53); }), kExitFailure);
  ASSERT_FALSE(h.display.complained.empty());
  EXPECT_EQ(h.display.complained[0], h.state.errorText);
  EXPECT_EQ(EndRow(h, 20), h.state.errorText.substr(0, 76));
}

TEST(ErrorPathTest, AKeyEndsTheCountdownAndIsTaken) {
  struct Case {
    std::int16_t number;
    double keyAfter;  // seconds after the failure; 0: waiting already
    double wait;
  } cases[] = {{53, 1.0 + kTones, 1.0}, {71, 3.0 + kTones, 3.0}, {53, 0, 0.05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Harness h;
    PrepareScreen(h);
    h.display.keyAt = h.platform.seconds + c.keyAfter;
    EXPECT_EQ(RunPhase([&] { ErrorTrap(h.state, c.number); }), kExitFailure);
    EXPECT_NEAR(h.display.waited - kTones, c.wait, 0.11);
    EXPECT_EQ(h.display.keysTaken, 1);
    EXPECT_EQ(h.display.restores, 1);
  }
}

TEST(ErrorPathTest, AFailureInsideThePathEndsItWithoutLooping) {
  struct Case {
    const char* call;
    bool outOfMemory;
  } cases[] = {{"Bell", false}, {"WaitForKey", true}, {"Sleep", false}, {"Restore", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    Harness h;
    PrepareScreen(h);
    int failures = 0;
    // Fails a few times only, so that a path that loops shows as extra calls.
    h.display.fault = [&](std::string_view call) {
      if (call != c.call || ++failures > 3) return;
      if (c.outOfMemory) throw std::bad_alloc();
      throw dos::PlatformFailure{57};
    };
    h.state.errorText = kLogProblem;
    EXPECT_EQ(RunPhase([&] { ErrorTrap(h.state, 53); }), kExitFailure);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(h.display.restores, 1);
    EXPECT_LE(h.display.bells.size(), 2u);
    EXPECT_FALSE(h.state.trapArmed);
  }
}

TEST(ErrorPathTest, ShutDownThatFailsDoesNotReportSuccess) {
  Harness h;
  h.display.fault = [](std::string_view call) {
    if (call == "Restore") throw std::runtime_error("terminal gone");
  };
  h.state.exitStatus = kExitSuccess;
  EXPECT_EQ(RunPhase([&] { ShutDown(h.state); }), kExitFailure);
  EXPECT_EQ(h.display.restores, 1);
}

TEST(ErrorTrapTest, ArmedTrapTakesPlatformFailuresAndLackOfMemory) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    int row;  // where the number shows
    std::string text;
  } cases[] = {
      {"platform failure", [] { throw dos::PlatformFailure{53}; }, 21, " ++ TRACEBACK: 53"},
      {"disk failure", [] { throw dos::PlatformFailure{70}; }, 22, kDisk70},
      {"out of memory", [] { throw std::bad_alloc(); }, 21, " ++ TRACEBACK: 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    PrepareScreen(h);
    EXPECT_EQ(RunPhase([&] { RunWithErrorTrap(h.state, c.fail); }), kExitFailure);
    EXPECT_EQ(EndRow(h, c.row), Centred(c.text));
    EXPECT_EQ(h.display.bells.size(), 2u);
    EXPECT_EQ(h.display.restores, 1);
  }
}

TEST(ErrorTrapTest, OtherFailuresPassThroughTheTrap) {
  Harness h;
  PrepareScreen(h);
  EXPECT_THROW(RunWithErrorTrap(h.state, [] { throw std::logic_error("bug"); }), std::logic_error);
  EXPECT_TRUE(h.display.bells.empty());
  EXPECT_EQ(h.display.restores, 0);
}

TEST(ErrorTrapTest, FailureBeforeTheTrapIsOneLineAndStatus1) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    std::string line;
  } cases[] = {
      {"platform failure", [] { throw dos::PlatformFailure{53}; },
       "grpaudit: system failure 53 before start-up completed\n"},
      {"out of memory", [] { throw std::bad_alloc(); }, "grpaudit: out of memory\n"},
      {"other exception", [] { throw std::runtime_error("boom"); }, "grpaudit: boom\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    // The argument check is the first thing that touches the file system.
    h.platform.fault = [&](std::string_view, const std::string&) -> int {
      c.fail();
      return 0;
    };
    ::testing::internal::CaptureStderr();
    const std::optional<int> status = RunPhase([&] { RunGuarded(h.state, "C:\\WC\\UUCP.LOG"); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, kExitFailure);
    EXPECT_EQ(err, c.line);
    EXPECT_EQ(h.display.restores, 1);
    EXPECT_TRUE(h.display.bells.empty());
  }
}

}  // namespace
}  // namespace grpaudit

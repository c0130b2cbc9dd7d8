/*
 * Drives the error path against a recording display and a fake clock, then checks the bottom rows,
 * the lines told to the progress, the bells, the waiting time and the exit status. Tests of the
 * path itself pass a Failure to ErrorTrap and hand the end it returns to ShutDown, which gives the
 * status; the trap tests throw from inside RunPhase or RunGuarded instead. PrepareScreen has to
 * run before the failure, so that stale text shows which rows were blanked. Waiting only moves the
 * fake clock, so a 15-second countdown costs no real time.
 */
#include "driver/error_path.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/colors.h"
#include "console/console_routines.h"
#include "driver/driver.h"
#include "driver/run_end.h"
#include "failure/failure.h"
#include "fakes.h"
#include "run_phase.h"

namespace grpaudit {
namespace {

using testing::Harness;
using testing::RunPhase;

const std::string kWriteDown = ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<";
// The blanks at both ends count when the line is centred: 57 characters start at column 12, so the
// P stands at column 13.
const std::string kFiveSeconds = " Program will terminate in 5 seconds - or strike any key ";
const std::string kFifteenSeconds = "Program will terminate in 15 seconds - or strike any key";
const std::string kDisk70 = "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY";
const std::string kDisk71 = "FLOPPY DISK DOOR IS OPEN - CLOSE IT, THEN START OVER";
const std::string kDisk72 = "FAULTY FLOPPY DISK - PLEASE USE ANOTHER";
const std::string kLogProblem = "Problem reading C:\\WC\\UUCP.LOG";

constexpr std::uint8_t kRunningAttr = 0x1E;  // yellow on blue: 15 on 0 on a colour display
constexpr std::uint8_t kGreyOnBlack = 0x07;
constexpr double kTones = 0.22;  // two tones of 0.11 s

// What Harness::EndRow shows for `text` centred on its row.
std::string Centred(const std::string& text) {
  if (text.empty()) return "";
  // Text of n characters starts at column 40 - n / 2, and EndRow begins at column 2, hence the
  // further 2. The 39 characters of kDisk72 start at column 21, after 19 blanks. The arithmetic is
  // unsigned, so a text longer than 77 characters would wrap round to a huge count.
  std::string row(40 - text.size() / 2 - 2, ' ');
  row += text;
  // EndRow drops trailing blanks, so the one that ends kFiveSeconds has to go here too.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// The screen as a phase leaves it: the frame, the running colours in force
// and stale text on rows 20-23, which the error path blanks or keeps.
void PrepareScreen(Harness& h) {
  DrawFrame(h.console, {" T1"});
  ApplyColors(h.console, kRunningColors);
  for (int row = 20; row <= 23; ++row) {
    h.console.MoveTo(row, 2);
    h.console.Print("stale " + std::to_string(row));
  }
  // Cases that name no element expect this number in their "Element: 5000" line.
  h.state.elementInHand = 5000;
}

// The failures that reach the error path: a platform failure, a phase's own,
// a service status; `element` < 0 leaves the element to the one in hand.
struct EndCase {
  const char* name;
  Failure::Kind kind;
  std::int16_t number;
  std::string text;
  // With a status set, the ECode line takes the place of the traceback and the write-down request,
  // and there is no countdown; platform 72 keeps its disk text and its 15 seconds all the same.
  std::int16_t status;
  std::int16_t element;
  bool row20Unchanged;              // the entry leaves row 20 as it was
  std::array<std::string, 4> rows;  // rows 20-23; row 20 ignored when unchanged
  bool tones;
  double wait;  // seconds of countdown
};

const std::string kStale20 = "stale 20";

constexpr Failure::Kind kPlatform = Failure::Kind::kPlatform;
constexpr Failure::Kind kExplained = Failure::Kind::kExplained;
constexpr Failure::Kind kService = Failure::Kind::kService;

// clang-format off
const EndCase kEndCases[] = {
    {"platform 1-69, no status", kPlatform, 53, kLogProblem, 0, -1, false,
     {kLogProblem, " ++ TRACEBACK: 53", kWriteDown, kFiveSeconds}, true, 5},
    {"platform 69, no text", kPlatform, 69, "", 0, -1, false,
     {"", " ++ TRACEBACK: 69", kWriteDown, kFiveSeconds}, true, 5},
    {"platform 70", kPlatform, 70, kLogProblem, 0, -1, false,
     {kLogProblem, "", kDisk70, kFifteenSeconds}, true, 15},
    {"platform 71", kPlatform, 71, kLogProblem, 0, -1, false,
     {kLogProblem, "", kDisk71, kFifteenSeconds}, true, 15},
    {"platform 72, status set", kPlatform, 72, kLogProblem, 258, -1, false,
     {kLogProblem, "", kDisk72, kFifteenSeconds}, true, 15},
    {"platform 73", kPlatform, 73, kLogProblem, 0, -1, false,
     {kLogProblem, "", "", ""}, true, 0},
    {"phase's own, no status", kExplained, 0, "Unsupported MAKEWILD version: 9", 0, -1, false,
     {"Unsupported MAKEWILD version: 9", "", kWriteDown, kFiveSeconds}, true, 5},
    {"phase's own, status set", kExplained, 0, "Unable to locate MAKEWILD.DAT", 258, -1, false,
     {"Unable to locate MAKEWILD.DAT", "", "ECode error: 258, Element: 5000", ""}, true, 0},
    {"platform 1-69, status set", kPlatform, 53, kLogProblem, 258, -1, false,
     {kLogProblem, "", "ECode error: 258, Element: 5000", ""}, true, 0},
    {"store failure", kService, 0, "", 8, 5001, true,
     {kStale20, "", "ECode error: 8, Element: 5001", ""}, false, 0},
    {"configuration file service", kService, 0, "", -1, -1, true,
     {kStale20, "", "ECode error:-1, Element: 5000", ""}, false, 0},
};
// clang-format on

int RunCase(Harness& h, const EndCase& c) {
  PrepareScreen(h);
  Failure failure{c.kind, c.number, c.text, c.status, std::nullopt};
  // A negative element leaves the optional empty, which is how the path learns to use
  // elementInHand.
  if (c.element >= 0) failure.element = c.element;
  return ShutDown(h.state, ErrorTrap(h.state, failure));
}

TEST(ErrorPathTest, EveryKindOfEndOnTheScreen) {
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(c.name);
    Harness h;
    // Taken before the run, because sleeping between the tones and counting down both advance this
    // clock.
    const double start = h.platform.seconds;
    EXPECT_EQ(RunCase(h, c), kExitFailure);

    for (int i = 0; i < 4; ++i) {
      const int row = 20 + i;
      if (i == 0 && c.row20Unchanged) {
        // The stale text was printed from column 2, so it is compared as it stands and not through
        // Centred.
        EXPECT_EQ(h.EndRow(row), kStale20);
        continue;
      }
      // An empty expected text also proves that the stale text on that row was blanked.
      EXPECT_EQ(h.EndRow(row), Centred(c.rows[i])) << "row " << row;
      // Blanked and written in the colours in force, but for the 15-second line.
      const bool grey = row == 23 && c.rows[i] == kFifteenSeconds;
      EXPECT_EQ(h.EndAttr(row, 40), grey ? kGreyOnBlack : kRunningAttr) << "row " << row;
    }

    if (c.tones) {
      // Stops the test here on a wrong count, since the next lines index both bells.
      ASSERT_EQ(h.display.bells.size(), 2u);
      EXPECT_NEAR(h.display.bells[0], start, 1e-9);
      EXPECT_NEAR(h.display.bells[1] - h.display.bells[0], 0.11, 1e-9);
    } else {
      EXPECT_TRUE(h.display.bells.empty());
    }
    // The display adds up Sleep and WaitForKey together, so the 0.22 s of the tones is taken off
    // to leave the countdown alone.
    EXPECT_NEAR(h.display.waited - (c.tones ? kTones : 0), c.wait, 0.1);
    EXPECT_EQ(h.display.restores, 1);
  }
}

// Plain mode prints exactly the lines told to the progress, on stderr.
TEST(ErrorPathTest, PlainModeTellsTheTextsOnStderrInOrder) {
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.display.fullScreen = false;
    EXPECT_EQ(RunCase(h, c), kExitFailure);

    std::vector<std::string> expected;
    // Stops before row 23: the countdown line is not told to the progress, as plain mode does not
    // wait.
    for (int i = c.row20Unchanged ? 1 : 0; i < 3; ++i) {
      if (!c.rows[i].empty()) expected.push_back(c.rows[i]);
    }
    EXPECT_EQ(h.progress.errors, expected);
    EXPECT_TRUE(h.display.bells.empty());
    EXPECT_EQ(h.display.waited, 0);
    EXPECT_EQ(h.display.restores, 1);
  }
}

TEST(ErrorPathTest, PlainModeTellsALongTextWhole) {
  Harness h;
  h.display.fullScreen = false;
  PrepareScreen(h);
  // 16 + 90 = 106 characters, more than a row holds: the progress gets them whole while the screen
  // keeps the first 76, which centre to column 2.
  const std::string text = "Problem reading " + std::string(90, 'L');
  EXPECT_EQ(ShutDown(h.state, ErrorTrap(h.state, Failure::Platform(53, text))), kExitFailure);
  ASSERT_FALSE(h.progress.errors.empty());
  EXPECT_EQ(h.progress.errors[0], text);
  EXPECT_EQ(h.EndRow(20), text.substr(0, 76));
}

TEST(ErrorPathTest, AKeyEndsTheCountdownAndIsTaken) {
  struct Case {
    std::int16_t number;
    // The tones sound before the countdown, so a key meant to come 1 s into it arrives 1.22 s
    // after the failure.
    double keyAfter;  // seconds after the failure; 0: waiting already
    double wait;
  } cases[] = {{53, 1.0 + kTones, 1.0}, {71, 3.0 + kTones, 3.0}, {53, 0, 0.05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Harness h;
    PrepareScreen(h);
    h.display.keyAt = h.platform.seconds + c.keyAfter;
    EXPECT_EQ(ShutDown(h.state, ErrorTrap(h.state, Failure::Platform(c.number))), kExitFailure);
    // For the key that is waiting already, 0.05 with this tolerance allows at most about 0.16 s of
    // countdown.
    EXPECT_NEAR(h.display.waited - kTones, c.wait, 0.11);
    // Counts ConsumeKey, so the key must be removed and not merely noticed.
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
      // Only calls of the chosen method are counted, as the comparison comes first.
      if (call != c.call || ++failures > 3) return;
      if (c.outOfMemory) throw std::bad_alloc();
      throw Failure::Platform(57);
    };
    EXPECT_EQ(ShutDown(h.state, ErrorTrap(h.state, Failure::Platform(53, kLogProblem))),
              kExitFailure);
    // One failure means the path gave up at once and did not call the failing method again, not
    // even for the second tone.
    EXPECT_EQ(failures, 1);
    // Restore is counted before its fault throws, so this holds for the "Restore" case as well.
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
  // The end handed in says success; the exception from Restore must turn it into a failure and
  // must not escape.
  EXPECT_EQ(ShutDown(h.state, {kExitSuccess, {}}), kExitFailure);
  EXPECT_EQ(h.display.restores, 1);
}

TEST(ErrorTrapTest, ArmedTrapTakesFailuresAndLackOfMemory) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    int row;  // where the number shows
    std::string text;
  } cases[] = {
      {"platform failure", [] { throw Failure::Platform(53); }, 21, " ++ TRACEBACK: 53"},
      {"disk failure", [] { throw Failure::Platform(70); }, 22, kDisk70},
      {"service status", [] { throw Failure::Service(8, 5001); }, 22,
       "ECode error: 8, Element: 5001"},
      {"out of memory", [] { throw std::bad_alloc(); }, 21, " ++ TRACEBACK: 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    PrepareScreen(h);
    // Lack of memory carries no number of its own; the trap shows it as 7, in the same form as a
    // platform failure.
    EXPECT_EQ(RunPhase(h.state, c.fail), kExitFailure);
    EXPECT_EQ(h.EndRow(c.row), Centred(c.text));
    // The service status is the one case here that ends without tones.
    EXPECT_EQ(h.display.bells.size(), c.row == 21 || c.text == kDisk70 ? 2u : 0u);
    EXPECT_EQ(h.display.restores, 1);
  }
}

TEST(ErrorTrapTest, OtherFailuresPassThroughTheTrap) {
  Harness h;
  PrepareScreen(h);
  // Neither a Failure nor bad_alloc, so it leaves RunPhase unchanged, with no tones and the
  // display not restored.
  EXPECT_THROW(RunPhase(h.state, [] { throw std::logic_error("bug"); }), std::logic_error);
  EXPECT_TRUE(h.display.bells.empty());
  EXPECT_EQ(h.display.restores, 0);
}

TEST(ErrorTrapTest, FailureBeforeTheTrapIsOneLineAndStatus1) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    std::string line;
  } cases[] = {
      {"platform failure", [] { throw Failure::Platform(53); },
       "grpaudit: system failure 53 before start-up completed\n"},
      {"out of memory", [] { throw std::bad_alloc(); }, "grpaudit: out of memory\n"},
      {"other exception", [] { throw std::runtime_error("boom"); }, "grpaudit: boom\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    // The argument check is the first thing that touches the file system.
    h.platform.fault = [&](std::string_view, const std::string&) -> int {
      // Throws out of the platform call, before a phase has armed the trap; the return only
      // satisfies the hook's signature.
      c.fail();
      return 0;
    };
    ::testing::internal::CaptureStderr();
    const int status = RunGuarded(h.state, "C:\\WC\\UUCP.LOG");
    // Ends the capture before the checks, as googletest allows one stderr capture at a time and
    // the next case starts another.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, kExitFailure);
    EXPECT_EQ(err, c.line);
    // The display is given back even though no error screen was shown.
    EXPECT_EQ(h.display.restores, 1);
    EXPECT_TRUE(h.display.bells.empty());
  }
}

}  // namespace
}  // namespace grpaudit

// The real grpaudit in a pseudo-terminal, read back through libvterm: the
// framed screen, its colours, the help screen, what stays after the end,
// hostile bytes in the path, and the terminal given back after a signal.
//
// The program ends by moving to the bottom row and printing a line end,
// which scrolls the screen up one row: row r of the program's screen is
// row r - 1 of the terminal afterwards.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "log_fixtures.h"
#include "pty_harness.h"
#include "run_directory.h"
#include "waiting_log.h"

namespace grpaudit::testing {
namespace {

constexpr std::string_view kTitle1 =
    " GRPAUDIT version 1.01, for Wildcat 4.x BBS wcGATE NewsGroups";
constexpr std::string_view kPatience = "Large logs may take several minutes ...    ";
constexpr std::string_view kFinal = "GRPAUDIT operation is complete, see GRPAUDIT.RPT.";

int CentreColumn(std::string_view text) { return 40 - static_cast<int>(text.size() / 2); }

std::string Repeat(std::string_view piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Where the program's row ended up once the closing line end scrolled.
int After(int programRow) { return programRow - 1; }

PtyResult RunGrpaudit(const RunDirectory& dir, std::vector<std::string> args,
                      std::vector<std::string> env = TerminalEnvironment(), int rows = 25,
                      int columns = 80) {
  PtyOptions options;
  options.args = std::move(args);
  options.environment = std::move(env);
  options.directory = dir.Name();
  options.rows = rows;
  options.columns = columns;
  return RunInPty(options);
}

struct Size {
  int rows, columns;
  friend void PrintTo(const Size& size, std::ostream* os) {
    *os << size.columns << "x" << size.rows;
  }
};

class FramedScreenTest : public ::testing::TestWithParam<Size> {};

TEST_P(FramedScreenTest, FrameTitlesAndProgressLinesStayAboveThePrompt) {
  const Size size = GetParam();
  RunDirectory dir;
  PtyResult run = RunGrpaudit(dir, {"uucp.log"}, TerminalEnvironment(), size.rows, size.columns);
  const VtermScreen& vt = *run.screen;
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_FALSE(vt.AltScreenUsed());

  const int bottom = After(size.rows);
  EXPECT_EQ(vt.Text(bottom, 1, 79), "╚" + Repeat("═", 77) + "╝");
  EXPECT_EQ(vt.Text(After(5), 1, 79), "╠" + Repeat("═", 77) + "╣");
  for (int row = 1; row < bottom; ++row) {
    if (row == After(5)) continue;
    EXPECT_EQ(vt.Cell(row, 1).text, "║") << row;
    EXPECT_EQ(vt.Cell(row, 79).text, "║") << row;
  }
  for (int row = 1; row <= size.rows; ++row) {
    EXPECT_EQ(vt.Text(row, 80, size.columns), Blanks(size.columns - 79)) << row;
  }
  const int titleColumn = CentreColumn(kTitle1);
  EXPECT_EQ(vt.Text(After(2), titleColumn, titleColumn + static_cast<int>(kTitle1.size()) - 1),
            kTitle1);

  struct Line {
    int row, column;
    std::string text;
  } lines[] = {
      {7, CentreColumn("Reading MAKEWILD.DAT info"), "Reading MAKEWILD.DAT info"},
      {10, CentreColumn("Reading UUCP.LOG"), "Reading UUCP.LOG"},
      {13, 20, std::string(kPatience)},
      {16, CentreColumn("Writing GRPAUDIT.RPT"), "Writing GRPAUDIT.RPT"},
      {19, CentreColumn(kFinal), std::string(kFinal)},
  };
  for (const Line& line : lines) {
    const int last = line.column + static_cast<int>(line.text.size()) - 1;
    EXPECT_EQ(vt.Text(After(line.row), line.column, last), line.text) << line.row;
    EXPECT_EQ(vt.Text(After(line.row), 2, line.column - 1), Blanks(line.column - 2)) << line.row;
    EXPECT_EQ(vt.Text(After(line.row), last + 1, 78), Blanks(78 - last)) << line.row;
  }

  // The prompt comes on the last row, in the terminal's own colours, with
  // the terminal's modes as they were.
  EXPECT_EQ(vt.Row(size.rows), Blanks(size.columns));
  EXPECT_EQ(vt.CursorRow(), size.rows);
  EXPECT_EQ(vt.CursorColumn(), 1);
  EXPECT_TRUE(vt.CursorVisible());
  EXPECT_EQ(vt.Pen().fg, kDefaultColour);
  EXPECT_EQ(vt.Pen().bg, kDefaultColour);
  EXPECT_FALSE(vt.Pen().bold);
  EXPECT_TRUE(run.echoAfterExit);
  EXPECT_TRUE(run.canonicalAfterExit);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FramedScreenTest,
                         ::testing::Values(Size{25, 80}, Size{24, 80}, Size{30, 100}),
                         [](const auto& info) {
                           return std::to_string(info.param.columns) + "x" +
                                  std::to_string(info.param.rows);
                         });

struct Look {
  int fg, bg;
  bool bold;
};

struct ColourCase {
  const char* name;
  const char* term;
  std::optional<std::string> noColor;
  Look frame, done, running;
  friend void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }
};

class ColoursTest : public ::testing::TestWithParam<ColourCase> {};

void ExpectLook(const ScreenCell& cell, const Look& look, const char* what) {
  EXPECT_EQ(cell.fg, look.fg) << what;
  EXPECT_EQ(cell.bg, look.bg) << what;
  EXPECT_EQ(cell.bold, look.bold) << what;
}

// Running is 15 on 0 asked, done 11 on 0, the frame 7 on 0; a colour display
// maps them to yellow, light cyan and light cyan on blue.
TEST_P(ColoursTest, RunningDoneAndFrameColours) {
  const ColourCase& c = GetParam();
  std::vector<std::string> env = TerminalEnvironment(c.term);
  if (c.noColor) env.push_back("NO_COLOR=" + *c.noColor);
  RunDirectory dir;
  PtyResult run = RunGrpaudit(dir, {"uucp.log"}, env);
  ASSERT_EQ(run.exitStatus, 0);
  const VtermScreen& vt = *run.screen;
  ExpectLook(vt.Cell(After(25), 1), c.frame, "bottom border");
  ExpectLook(vt.Cell(After(8), 40), c.frame, "inside of the frame");
  for (int row : {7, 10, 16}) {
    ExpectLook(vt.Cell(After(row), CentreColumn("Writing GRPAUDIT.RPT") + 2), c.done, "done line");
  }
  ExpectLook(vt.Cell(After(13), 20), c.done, "patience line");
  ExpectLook(vt.Cell(After(19), CentreColumn(kFinal)), c.running, "final line");
}

INSTANTIATE_TEST_SUITE_P(Terminals, ColoursTest,
                         ::testing::Values(ColourCase{"SixteenColours",
                                                      "xterm-256color",
                                                      std::nullopt,
                                                      {14, 4, false},
                                                      {14, 4, false},
                                                      {11, 4, false}},
                                           ColourCase{"EmptyNoColorIsColour",
                                                      "xterm-256color",
                                                      "",
                                                      {14, 4, false},
                                                      {14, 4, false},
                                                      {11, 4, false}},
                                           ColourCase{"EightColoursBrightAsBold",
                                                      "xterm",
                                                      std::nullopt,
                                                      {6, 4, true},
                                                      {6, 4, true},
                                                      {3, 4, true}},
                                           ColourCase{"NoColor",
                                                      "xterm-256color",
                                                      "1",
                                                      {-1, -1, false},
                                                      {-1, -1, true},
                                                      {-1, -1, true}},
                                           ColourCase{"MonochromeTerminal",
                                                      "xterm-mono",
                                                      std::nullopt,
                                                      {-1, -1, false},
                                                      {-1, -1, true},
                                                      {-1, -1, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr std::string_view kSyntax[] = {
    "",
    "GRPAUDIT Calling syntax example:",
    "",
    "     GRPAUDIT filename.ext",
    "",
    "     where filename.ext is the name (including drive and path",
    "     if required, of the wcGATE UUCP log you wish to analyze.",
    "",
    "GRPAUDIT will generate a file named GRPAUDIT.RPT in the current",
    "directory, listing any imported newsgroups that are not set up",
    "in your NEWSGROUPS.DAT file, managed by MAKEGATE.",
    "",
};

struct HelpCase {
  const char* name;
  std::vector<std::string> args;
  std::string closingLine;  // on stderr once the screen is given back
  friend void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }
};

class HelpScreenTest : public ::testing::TestWithParam<HelpCase> {};

// The help fills rows 6-17 of a cleared screen in bright white on black; a
// closing line stands below it, after the program's own closing line end.
TEST_P(HelpScreenTest, TwelveLinesOnRowsSixToSeventeen) {
  const HelpCase& c = GetParam();
  RunDirectory dir;
  PtyResult run = RunGrpaudit(dir, c.args);
  const VtermScreen& vt = *run.screen;
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_FALSE(vt.AltScreenUsed());
  const int scrolled = c.closingLine.empty() ? 1 : 2;
  for (int row = 1 + scrolled; row <= 25; ++row) {
    std::string expected;
    if (row >= 6 && row <= 17) expected = kSyntax[row - 6];
    expected.resize(80, ' ');
    EXPECT_EQ(vt.Row(row - scrolled), expected) << row;
  }
  if (!c.closingLine.empty()) {
    EXPECT_EQ(vt.Row(24), c.closingLine + Blanks(80 - static_cast<int>(c.closingLine.size())));
  }
  EXPECT_EQ(vt.Row(25), Blanks(80));
  const ScreenCell text = vt.Cell(7 - scrolled, 1);
  EXPECT_EQ(text.fg, 15);
  EXPECT_EQ(text.bg, 0);
  EXPECT_EQ(vt.CursorRow(), 25);
  EXPECT_EQ(vt.CursorColumn(), 1);
  EXPECT_EQ(vt.Pen().fg, kDefaultColour);
}

INSTANTIATE_TEST_SUITE_P(Arguments, HelpScreenTest,
                         ::testing::Values(HelpCase{"None", {}, ""},
                                           HelpCase{"Blanks", {"   "}, ""},
                                           HelpCase{"NoMatch",
                                                    {"nothing.log"},
                                                    "grpaudit: no file matches nothing.log"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Escape, bell, carriage return, line feed and a C1 control byte in the log
// path are drawn as their glyphs: nothing is cleared, rung or moved, and the
// screen is the same as for a harmless name but for those glyphs.
TEST(HostilePathTest, ControlBytesInThePathAreDrawnAsGlyphs) {
  const std::string hostile =
      "A\x1B[2J\x07\r\n\x9B"
      "31M.LOG";
  const std::string harmless = "A----------31M.LOG";  // as many cells
  RunDirectory dir;
  dir.File(hostile, kRunLog);
  dir.File(harmless, kRunLog);
  PtyResult bad = RunGrpaudit(dir, {hostile});
  PtyResult good = RunGrpaudit(dir, {harmless});
  ASSERT_EQ(bad.exitStatus, 0);
  ASSERT_EQ(good.exitStatus, 0);
  EXPECT_EQ(bad.screen->Bells(), 0);

  const std::string shown = "Reading A←[2J•♪◙¢31M.LOG";
  const int column = CentreColumn("Reading " + hostile);
  EXPECT_EQ(bad.screen->Text(After(10), column, column + 23), shown);
  for (int row = 1; row <= 25; ++row) {
    if (row == After(10)) continue;
    EXPECT_EQ(bad.screen->Row(row), good.screen->Row(row)) << row;
  }
}

// The spinner turns once per name, but the terminal is brought up to date
// only some 20 times a second: 200,000 names must not mean 200,000 updates.
TEST(SpinnerTest, TerminalUpdatesAreThrottled) {
  RunDirectory dir;
  std::string log;
  for (int i = 0; i < 100000; ++i)
    log += "* alt.test, comp.misc do(es) not exist in NEWSGROUPS.DAT\r\n";
  dir.File("BIG.LOG", log);
  PtyResult run = RunGrpaudit(dir, {"big.log"});
  ASSERT_EQ(run.exitStatus, 0);
  EXPECT_LT(run.output.size(), 20000 + 2000 * run.elapsedSeconds);
  EXPECT_EQ(run.screen->Cell(After(13), 60).text, " ");  // the repaint took the last spinner
}

// A live log that brings a line now and then: each turn reaches the screen
// while the log waits for more, not only once many lines have come.
TEST(SpinnerTest, EveryTurnShowsOnALogThatComesSlowly) {
  RunDirectory dir;
  const std::filesystem::path log = dir.Root() / "UUCP.LOG";
  std::filesystem::remove(log);
  ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    const int fd = ::open(log.c_str(), O_WRONLY);  // waits for grpaudit to open it
    if (fd < 0) return;
    // Two names, the second a line of its own: the spinner shows '\', then '|'.
    const std::string lines = "* alt.a do(es) not exist in X\r\n";
    [[maybe_unused]] auto first = ::write(fd, lines.data(), lines.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string second = "* alt.b do(es) not exist in X\r\n";
    [[maybe_unused]] auto wrote = ::write(fd, second.data(), second.size());
    // The log stays open, with nothing more, until the test is done.
    for (int i = 0; i < 200 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::close(fd);
  });
  PtyOptions options;
  options.args = {"uucp.log"};
  options.environment = TerminalEnvironment();
  options.directory = dir.Name();
  PtyInput stop;
  stop.whenScreenShows = "|";
  stop.signal = SIGTERM;
  options.inputs = {stop};
  PtyResult run = RunInPty(options);
  done = true;
  writer.join();
  EXPECT_EQ(run.inputsSent, 1) << "the second turn never reached the screen";
  EXPECT_LT(run.elapsedSeconds, 5);
}

// A log that brings one name every millisecond: the spinner moves on the
// screen about 20 times a second. Its four glyphs come round every 4 turns,
// so a repaint that falls on the glyph already shown changes nothing, and
// must not hold back the next turn for a whole interval.
TEST(SpinnerTest, TurnsReachTheScreenUnderAFastTrickle) {
  RunDirectory dir;
  const std::filesystem::path log = dir.Root() / "UUCP.LOG";
  std::filesystem::remove(log);
  ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
  constexpr int kLines = 2000;  // 2 seconds: some 40 drawings
  std::thread writer([&] {
    const int fd = ::open(log.c_str(), O_WRONLY);  // waits for grpaudit to open it
    if (fd < 0) return;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kLines; ++i) {
      const std::string line = "* a" + std::to_string(i) + ".x do(es) not exist in X\r\n";
      [[maybe_unused]] auto wrote = ::write(fd, line.data(), line.size());
      std::this_thread::sleep_until(start + std::chrono::milliseconds(i + 1));
    }
    ::close(fd);
  });
  PtyResult run = RunGrpaudit(dir, {"uucp.log"});
  writer.join();
  ASSERT_EQ(run.exitStatus, 0);
  // Each drawing of the spinner moves the cursor to its cell.
  int drawings = 0;
  const std::string spinnerCell = "\x1b[13;60H";
  for (std::size_t at = run.output.find(spinnerCell); at != std::string::npos;
       at = run.output.find(spinnerCell, at + 1)) {
    ++drawings;
  }
  EXPECT_GE(drawings, 25) << "over " << run.elapsedSeconds << " s";
}

// A countdown waits for a key without echoing it, and takes it: nothing is
// left for the shell.
TEST(KeyboardTest, AKeyEndsTheCountdownAndIsTaken) {
  RunDirectory dir;
  PtyOptions options;
  options.args = {"*.log"};  // matches, but cannot be opened: the 5-second countdown
  options.environment = TerminalEnvironment();
  options.directory = dir.Name();
  PtyInput key;
  key.whenScreenShows = "strike any key";
  key.bytes = "~";
  options.inputs = {key};
  PtyResult run = RunInPty(options);
  ASSERT_EQ(run.inputsSent, 1);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_LT(run.elapsedSeconds, 3.0);
  EXPECT_FALSE(run.screen->Shows("~"));
  EXPECT_EQ(run.unreadInput, "");
  EXPECT_TRUE(run.echoAfterExit);
}

struct SignalCase {
  const char* name;
  int signal;
  std::string keys;  // typed, or empty to send the signal with kill
  friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

// The run is caught while it draws (its output is held back until the
// signal has arrived): the terminal gets its modes, colours and cursor back,
// and the run dies by the signal.
TEST_P(SignalTest, FatalSignalRestoresTheTerminal) {
  const SignalCase& c = GetParam();
  RunDirectory dir;
  PtyOptions options;
  options.args = {"uucp.log"};
  options.environment = TerminalEnvironment();
  options.directory = dir.Name();
  options.outputSuspended = true;
  PtyInput interrupt;
  interrupt.whenKeyboardRaw = true;
  interrupt.bytes = c.keys;
  interrupt.signal = c.keys.empty() ? c.signal : 0;
  PtyInput resume;
  resume.afterMs = 300;
  resume.resumeOutput = true;
  options.inputs = {interrupt, resume};
  options.timeoutMs = 10000;

  PtyResult run = RunInPty(options);
  ASSERT_FALSE(run.timedOut);
  EXPECT_GE(run.inputsSent, 1);
  EXPECT_EQ(run.termSignal, c.signal);
  EXPECT_TRUE(run.echoAfterExit);
  EXPECT_TRUE(run.canonicalAfterExit);
  const VtermScreen& vt = *run.screen;
  EXPECT_EQ(vt.Pen().fg, kDefaultColour);
  EXPECT_EQ(vt.Pen().bg, kDefaultColour);
  EXPECT_TRUE(vt.CursorVisible());
  EXPECT_EQ(vt.CursorRow(), 25);
  EXPECT_EQ(vt.CursorColumn(), 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(SignalCase{"CtrlC", SIGINT, "\x03"},
                                           SignalCase{"CtrlBackslash", SIGQUIT, "\x1C"},
                                           SignalCase{"Term", SIGTERM, ""},
                                           SignalCase{"Hangup", SIGHUP, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// While the screen is up, its bottom-right cell is the frame's blue like
// the rest of the bottom row, with nothing scrolled: the run is killed
// outright while it waits for its log, so the screen stays as drawn.
TEST(LastCellTest, IsInTheFrameColoursWhileTheScreenIsUp) {
  for (const char* term : {"xterm-256color", "screen-256color"}) {
    SCOPED_TRACE(term);
    RunDirectory dir;
    const WaitingLog log(dir, CountingLine("alt.test"));
    ASSERT_TRUE(log.Ready());
    PtyOptions options;
    options.args = {"uucp.log"};
    options.environment = TerminalEnvironment(term);
    options.directory = dir.Name();
    options.timeoutMs = 10000;
    PtyInput kill;
    kill.whenScreenShows = "Large logs may take several minutes";
    kill.afterMs = 300;
    kill.signal = SIGKILL;
    options.inputs = {kill};
    PtyResult run = RunInPty(options);

    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.termSignal, SIGKILL);
    const VtermScreen& vt = *run.screen;
    EXPECT_TRUE(vt.Scrollback().empty());
    EXPECT_EQ(vt.Cell(1, 1).text, "╔");
    EXPECT_EQ(vt.Cell(25, 79).text, "╝");
    for (int column : {1, 79, 80}) EXPECT_EQ(vt.Cell(25, column).bg, 4) << column;
  }
}

}  // namespace
}  // namespace grpaudit::testing

// The terminal around a run of the real program, through libvterm: the
// last screen kept whole (its top row in the scrollback) and the terminal's
// automatic margins on, a countdown that takes one key press and leaves the
// rest, a resize, Ctrl-Z and fg (also while the log's pipe is silent),
// output stopped with Ctrl-S, a terminal that takes nothing, and a run in
// the background.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "makewild_builder.h"
#include "pty_harness.h"
#include "run_directory.h"
#include "waiting_log.h"

namespace grpaudit::testing {
namespace {

const std::string kFiveSeconds = " Program will terminate in 5 seconds - or strike any key ";
const std::string kUnsupported = "Unsupported MAKEWILD version: 9.9";

std::string Repeat(std::string_view piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

const std::string kTopBorder = "╔" + Repeat("═", 77) + "╗";
const std::string kBottomBorder = "╚" + Repeat("═", 77) + "╝";

// How each run is set up in its directory.
enum class Setup {
  kSuccess,    // UUCP.LOG and MAKEWILD.DAT: the complete report
  kHelp,       // no argument
  kECode,      // no MAKEWILD.DAT anywhere: the ECode screen, no wait
  kDisk,       // the log is a directory: failure 75, no wait
  kCountdown,  // MAKEWILD.DAT of an unknown version: the 5-second countdown
};

PtyOptions Options(const RunDirectory& dir, Setup setup,
                   const std::string& term = "xterm-256color") {
  PtyOptions options;
  options.environment = TerminalEnvironment(term);
  options.directory = dir.Name();
  options.args = {"uucp.log"};
  options.timeoutMs = 15000;
  switch (setup) {
    case Setup::kSuccess:
      break;
    case Setup::kHelp:
      options.args = {};
      break;
    case Setup::kECode:
      for (std::string& entry : options.environment) {
        if (entry.rfind("PATH=", 0) == 0) entry = "PATH=" + dir.Dir("bin").string();
      }
      break;
    case Setup::kDisk:
      options.args = {"logs"};
      break;
    case Setup::kCountdown:
      break;
  }
  return options;
}

void Prepare(RunDirectory& dir, Setup setup) {
  if (setup == Setup::kECode) std::filesystem::remove(dir.Root() / "MAKEWILD.DAT");
  if (setup == Setup::kDisk) dir.Dir("LOGS");
  if (setup == Setup::kCountdown) {
    Makewild makewild;
    makewild.version = "9.9";
    dir.File("MAKEWILD.DAT", makewild.Bytes());
  }
}

PtyResult RunSetup(Setup setup, std::vector<PtyInput> inputs = {},
                   void (*adjust)(PtyOptions&) = nullptr) {
  RunDirectory dir;
  Prepare(dir, setup);
  PtyOptions options = Options(dir, setup);
  options.inputs = std::move(inputs);
  if (adjust != nullptr) adjust(options);
  return RunInPty(options);
}

// After the shell prints at the bottom row, the screen must scroll over the
// terminal's whole height: "X" then rises to the row above.
bool ScrollsOverTheWholeScreen(VtermScreen& vt) {
  const int bottom = vt.Rows();
  vt.Feed("\x1b[" + std::to_string(bottom) + ";1HX\r\n");
  return vt.Cell(bottom - 1, 1).text == "X";
}

// The shell's next line, longer than the terminal is wide, must wrap: the
// automatic margins switched off for the frame's last cell are on again.
bool WrapsAtTheRightMargin(VtermScreen& vt) {
  vt.Feed("\x1b[1;1H" + std::string(static_cast<std::size_t>(vt.Columns()) + 20, 'A'));
  return vt.Text(2, 1, 20) == std::string(20, 'A');
}

struct LastScreenCase {
  const char* name;
  Setup setup;
  const char* variable;  // "NAME=value" set for the run, or ""
  int columns;
  int row;  // a row of the program's screen that holds `text`
  const char* text;
  friend void PrintTo(const LastScreenCase& c, std::ostream* os) { *os << c.name; }
};

const LastScreenCase kLastScreens[] = {
    {"Success", Setup::kSuccess, "", 80, 19, "GRPAUDIT operation is complete"},
    {"SuccessWide", Setup::kSuccess, "", 100, 19, "GRPAUDIT operation is complete"},
    {"SuccessNoColor", Setup::kSuccess, "NO_COLOR=1", 80, 19, "GRPAUDIT operation is complete"},
    {"SuccessEightColours", Setup::kSuccess, "TERM=xterm", 80, 19, "GRPAUDIT operation"},
    {"Help", Setup::kHelp, "", 80, 16, "in your NEWSGROUPS.DAT file"},
    {"ECodeScreen", Setup::kECode, "", 80, 20, "Unable to locate MAKEWILD.DAT"},
    {"DiskScreen", Setup::kDisk, "", 80, 20, "Problem reading LOGS"},
};

class LastScreenTest : public ::testing::TestWithParam<LastScreenCase> {};

// The closing line end scrolls the terminal: the program's row 1 goes to the
// scrollback, rows 2-25 stay on rows 1-24 and the prompt comes on row 25.
TEST_P(LastScreenTest, TopRowGoesToTheScrollbackAndTheRestStays) {
  const LastScreenCase& c = GetParam();
  RunDirectory dir;
  Prepare(dir, c.setup);
  PtyOptions options = Options(dir, c.setup);
  options.columns = c.columns;
  const std::string variable = c.variable;
  if (!variable.empty()) {
    const std::string name = variable.substr(0, variable.find('=') + 1);
    std::erase_if(options.environment,
                  [&](const std::string& entry) { return entry.rfind(name, 0) == 0; });
    options.environment.push_back(variable);
  }
  PtyResult run = RunInPty(options);
  ASSERT_FALSE(run.timedOut);
  VtermScreen& vt = *run.screen;

  // The help screen has no frame: its row 1 is blank.
  const std::string topRow = c.setup == Setup::kHelp ? std::string(80, ' ') : kTopBorder;
  ASSERT_EQ(vt.Scrollback().size(), 1u) << vt.Row(1);
  EXPECT_EQ(vt.Scrollback()[0].substr(0, topRow.size()), topRow);
  if (c.setup != Setup::kHelp) {
    EXPECT_EQ(vt.Text(24, 1, 79), kBottomBorder);
  }
  EXPECT_NE(vt.Row(c.row - 1).find(c.text), std::string::npos) << vt.Row(c.row - 1);
  EXPECT_EQ(vt.Row(25), std::string(static_cast<std::size_t>(c.columns), ' '));
  EXPECT_EQ(vt.CursorRow(), 25);
  EXPECT_TRUE(ScrollsOverTheWholeScreen(vt));
  EXPECT_TRUE(WrapsAtTheRightMargin(vt));
}

INSTANTIATE_TEST_SUITE_P(Ends, LastScreenTest, ::testing::ValuesIn(kLastScreens),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
  const char* name;
  bool typedAhead;  // before the program started, else during the countdown
  std::string typed;
  std::string left;
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class CountdownKeyTest : public ::testing::TestWithParam<KeyCase> {};

// The countdown ends on the first key press and takes only that key; what
// was typed after it stays for the shell.
TEST_P(CountdownKeyTest, TakesOneKeyPressAndLeavesTheRest) {
  const KeyCase& c = GetParam();
  PtyInput keys;
  keys.bytes = c.typed;
  if (!c.typedAhead) {
    keys.whenScreenShows = kFiveSeconds;
    keys.whenKeyboardRaw = true;
  }
  PtyResult run = RunSetup(Setup::kCountdown, {keys});
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.inputsSent, 1);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_LT(run.elapsedSeconds, 3.0);
  EXPECT_EQ(run.unreadInput, c.left);
  EXPECT_TRUE(run.echoAfterExit);
  EXPECT_TRUE(run.canonicalAfterExit);
}

INSTANTIATE_TEST_SUITE_P(Keys, CountdownKeyTest,
                         ::testing::Values(KeyCase{"TypedAhead", true, "abc", "bc"},
                                           KeyCase{"FunctionKey", false, "\x1b[15~bc", "bc"},
                                           KeyCase{"ApplicationCursorKey", false, "\x1bOAls", "ls"},
                                           KeyCase{"Utf8Character", false, "\xc3\xa9x", "x"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ResizeCase {
  const char* name;
  int rows, columns;
  friend void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }
};

class ResizeTest : public ::testing::TestWithParam<ResizeCase> {};

// Resized during the countdown, with another program's output on the
// screen: the whole 80 x 25 screen is drawn anew (clipped, or blank around
// it), and after the run the shell scrolls over the terminal's new height.
TEST_P(ResizeTest, ScreenDrawnAnewAndRestoredForTheNewSize) {
  const ResizeCase& c = GetParam();
  PtyInput resize;
  resize.whenScreenShows = kFiveSeconds;
  resize.whenKeyboardRaw = true;
  resize.otherOutput = "\x1b[5;5HGARBAGE\x1b[1;1HGARBAGE";
  resize.resizeRows = c.rows;
  resize.resizeColumns = c.columns;
  PtyInput key;
  key.afterMs = 500;
  key.bytes = "x";
  PtyResult run = RunSetup(Setup::kCountdown, {resize, key});
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.inputsSent, 2);
  EXPECT_EQ(run.exitStatus, 1);
  VtermScreen& vt = *run.screen;
  EXPECT_FALSE(vt.Shows("GARBAGE"));
  if (c.rows >= 25) {
    // Room below the frame: the closing line end needs no scroll.
    EXPECT_EQ(vt.Text(1, 1, 79), kTopBorder);
    EXPECT_EQ(vt.Text(25, 1, 79), kBottomBorder);
    EXPECT_NE(vt.Row(20).find(kUnsupported), std::string::npos) << vt.Row(20);
    EXPECT_EQ(vt.CursorRow(), 26);
    for (int row = 1; row <= c.rows; ++row) {
      EXPECT_EQ(vt.Text(row, 81, c.columns), std::string(c.columns - 80, ' ')) << row;
    }
  } else {
    // Clipped to the first rows and columns; the closing line end and the
    // prompt's own line scroll it up twice.
    EXPECT_EQ(vt.Cell(1, 1).text, "║");
    EXPECT_NE(vt.Row(18).find(kUnsupported), std::string::npos) << vt.Row(18);
    EXPECT_EQ(vt.CursorRow(), c.rows);
  }
  EXPECT_EQ(vt.CursorColumn(), 1);
  EXPECT_TRUE(ScrollsOverTheWholeScreen(vt));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizeTest,
                         ::testing::Values(ResizeCase{"Grown", 40, 100},
                                           ResizeCase{"Shrunk", 20, 70}),
                         [](const auto& info) { return std::string(info.param.name); });

// A signal after the terminal grew: the restore is made for the new size,
// with the prompt on its bottom row.
TEST(SignalAfterResizeTest, RestoresForTheNewSize) {
  PtyInput resize;
  resize.whenScreenShows = kFiveSeconds;
  resize.whenKeyboardRaw = true;
  resize.resizeRows = 40;
  resize.resizeColumns = 100;
  PtyInput term;
  term.afterMs = 300;
  term.signal = SIGTERM;
  PtyResult run = RunSetup(Setup::kCountdown, {resize, term});
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.inputsSent, 2);
  EXPECT_EQ(run.termSignal, SIGTERM);
  VtermScreen& vt = *run.screen;
  EXPECT_EQ(vt.CursorRow(), 40);
  EXPECT_EQ(vt.CursorColumn(), 1);
  EXPECT_TRUE(vt.CursorVisible());
  EXPECT_TRUE(ScrollsOverTheWholeScreen(vt));
}

void AsJob(PtyOptions& options) { options.jobControl = true; }

PtyInput CtrlZDuringTheCountdown() {
  PtyInput stop;
  stop.whenScreenShows = kFiveSeconds;
  stop.whenKeyboardRaw = true;
  stop.bytes = "\x1a";
  return stop;
}

// Ctrl-Z during the countdown, then fg: the shell's "Stopped" and prompt are
// wiped by a repaint, the keyboard mode is back (a key ends the countdown)
// and the terminal's modes are given back at the end.
TEST(StopAndResumeTest, FgRedrawsTheScreenAndSetsTheKeyboardModeAgain) {
  const PtyInput stop = CtrlZDuringTheCountdown();
  PtyInput fg;
  fg.whenScreenShows = "Stopped";
  fg.afterMs = 200;
  fg.jobCommand = "fg";
  PtyInput key;
  key.whenKeyboardRaw = true;
  key.afterMs = 300;
  key.bytes = "x";
  PtyResult run = RunSetup(Setup::kCountdown, {stop, fg, key}, AsJob);
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.inputsSent, 3);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_LT(run.elapsedSeconds, 4.5);
  const VtermScreen& vt = *run.screen;
  EXPECT_FALSE(vt.Shows("Stopped"));
  EXPECT_EQ(vt.Text(24, 1, 79), kBottomBorder);
  EXPECT_NE(vt.Row(22).find(kFiveSeconds), std::string::npos) << vt.Row(22);
  for (int row = 1; row < 24; ++row) EXPECT_EQ(vt.Cell(row, 79).text, row == 4 ? "╣" : "║") << row;
  EXPECT_EQ(run.unreadInput, "");
  EXPECT_TRUE(run.echoAfterExit);
  EXPECT_TRUE(run.canonicalAfterExit);
}

// A stopped run that gets SIGTERM and is then continued in the background
// ends at once, leaving the terminal's modes to the shell that has it.
TEST(StopAndResumeTest, TerminatedWhileStoppedEndsOnceContinued) {
  const PtyInput stop = CtrlZDuringTheCountdown();
  PtyInput term;
  term.whenScreenShows = "Stopped";
  term.signal = SIGTERM;
  PtyInput bg;
  bg.afterMs = 200;
  bg.jobCommand = "bg";
  PtyResult run = RunSetup(Setup::kCountdown, {stop, term, bg}, AsJob);
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.inputsSent, 3);
  EXPECT_EQ(run.termSignal, SIGTERM);
  EXPECT_TRUE(run.echoAfterExit);
  EXPECT_TRUE(run.canonicalAfterExit);
}

// Output stopped with Ctrl-S for good: a signal still ends the run within
// about a second, and the keyboard's modes are given back.
TEST(StoppedOutputTest, SignalEndsTheRunAlthoughTheRestoreCannotBeWritten) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    PtyInput interrupt;
    interrupt.whenKeyboardRaw = true;
    interrupt.afterMs = 200;
    interrupt.signal = signal;
    PtyResult run = RunSetup(Setup::kSuccess, {interrupt},
                             [](PtyOptions& options) { options.outputSuspended = true; });
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.inputsSent, 1);
    EXPECT_EQ(run.termSignal, signal);
    EXPECT_LT(run.elapsedSeconds, 3.0);
    EXPECT_TRUE(run.echoAfterExit);
    EXPECT_TRUE(run.canonicalAfterExit);
  }
}

// Output stopped with Ctrl-S, then SIGTERM: the run still ends within about
// a second, and once output flows again (Ctrl-Q) its restore comes before
// anything written after the run, so the prompt lands below the frame, not
// at the cursor's last place inside it.
TEST(StoppedOutputTest, OnceOutputFlowsAgainThePromptComesBelowTheFrame) {
  PtyInput stop;
  stop.whenScreenShows = kFiveSeconds;
  stop.whenKeyboardRaw = true;
  stop.bytes = "\x13";
  PtyInput term;
  term.afterMs = 300;
  term.signal = SIGTERM;
  PtyInput resume;
  resume.afterExit = true;
  resume.afterMs = 200;
  resume.bytes = "\x11";
  PtyInput prompt;
  prompt.afterExit = true;
  prompt.afterMs = 300;
  prompt.otherOutput = "PROMPT";
  PtyResult run = RunSetup(Setup::kCountdown, {stop, term, resume, prompt}, AsJob);
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.inputsSent, 4);
  EXPECT_EQ(run.termSignal, SIGTERM);
  EXPECT_LT(run.elapsedSeconds, 4.0);
  const VtermScreen& vt = *run.screen;
  EXPECT_EQ(vt.Text(24, 1, 79), kBottomBorder);
  EXPECT_EQ(vt.Row(25).substr(0, 6), "PROMPT") << vt.Row(25);
  EXPECT_TRUE(run.echoAfterExit);
  EXPECT_TRUE(run.canonicalAfterExit);
}

// A terminal whose writes take nothing: the screen stops drawing and the run
// goes on to its report, as plain mode does with output it cannot write.
TEST(BrokenTerminalTest, AWriteThatTakesNothingEndsTheDrawingNotTheRun) {
  RunDirectory dir;
  PtyOptions options = Options(dir, Setup::kSuccess);
  options.environment.push_back(std::string("LD_PRELOAD=") + WRITE_TAKES_NOTHING);
  // A sanitizer's runtime would otherwise insist on coming first.
  options.environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  options.timeoutMs = 10000;
  PtyResult run = RunInPty(options);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_FALSE(dir.Read("GRPAUDIT.RPT").empty());
  EXPECT_TRUE(run.echoAfterExit);
  EXPECT_TRUE(run.canonicalAfterExit);
}

// The log's pipe gives one line and then stays silent.
const std::string kOneLine = "* a do(es) not exist in X\r\n";

PtyInput WhenTheScanWaits() {
  PtyInput input;
  input.whenScreenShows = "Large logs";
  input.whenKeyboardRaw = true;
  input.afterMs = 200;
  return input;
}

// A resize while the pipe is silent is drawn at once, not when the writer
// sends again: another program's output is wiped.
TEST(SilentLogTest, ResizeIsDrawnAtOnce) {
  RunDirectory dir;
  const WaitingLog log(dir, kOneLine);
  ASSERT_TRUE(log.Ready());
  PtyOptions options = Options(dir, Setup::kSuccess);
  PtyInput resize = WhenTheScanWaits();
  resize.otherOutput = "\x1b[5;5HGARBAGE";
  resize.resizeRows = 30;
  resize.resizeColumns = 90;
  PtyInput term;
  term.afterMs = 300;
  term.signal = SIGTERM;
  options.inputs = {resize, term};
  PtyResult run = RunInPty(options);
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.inputsSent, 2);
  EXPECT_EQ(run.termSignal, SIGTERM);
  EXPECT_FALSE(run.screen->Shows("GARBAGE"));
  EXPECT_TRUE(run.screen->Shows("Large logs"));
}

// Ctrl-Z and fg while the pipe is silent: the keyboard mode is set again
// (SIGTERM waits for it) and the shell's "Stopped" is drawn over at once.
TEST(SilentLogTest, FgSetsTheKeyboardModeAndRedrawsAtOnce) {
  RunDirectory dir;
  const WaitingLog log(dir, kOneLine);
  ASSERT_TRUE(log.Ready());
  PtyOptions options = Options(dir, Setup::kSuccess);
  options.jobControl = true;
  options.timeoutMs = 8000;
  PtyInput stop = WhenTheScanWaits();
  stop.bytes = "\x1a";
  PtyInput fg;
  fg.whenScreenShows = "Stopped";
  fg.afterMs = 200;
  fg.jobCommand = "fg";
  PtyInput term;
  term.whenKeyboardRaw = true;
  term.afterMs = 100;
  term.signal = SIGTERM;
  options.inputs = {stop, fg, term};
  PtyResult run = RunInPty(options);
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.inputsSent, 3);
  EXPECT_EQ(run.termSignal, SIGTERM);
  EXPECT_FALSE(run.screen->Shows("Stopped"));
  EXPECT_TRUE(run.echoAfterExit);
  EXPECT_TRUE(run.canonicalAfterExit);
}

// Started in the background (the scan waits on a named pipe): plain lines,
// no frame, the terminal's modes never touched; stopped, terminated and
// continued, it ends.
TEST(BackgroundRunTest, PlainLinesAndEndsOnASignalOnceContinued) {
  RunDirectory dir;
  const WaitingLog log(dir);
  ASSERT_TRUE(log.Ready());
  PtyOptions options = Options(dir, Setup::kSuccess);
  options.jobControl = true;
  options.background = true;
  PtyInput stop;
  stop.whenScreenShows = "Reading UUCP.LOG";
  stop.signal = SIGSTOP;
  PtyInput term;
  term.afterMs = 200;
  term.signal = SIGTERM;
  PtyInput bg;
  bg.afterMs = 200;
  bg.jobCommand = "bg";
  options.inputs = {stop, term, bg};
  PtyResult run = RunInPty(options);

  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.inputsSent, 3);
  EXPECT_EQ(run.termSignal, SIGTERM);
  const VtermScreen& vt = *run.screen;
  EXPECT_FALSE(vt.Shows("═"));
  EXPECT_EQ(vt.Row(1).substr(0, 25), "Reading MAKEWILD.DAT info");
  EXPECT_EQ(vt.Row(2).substr(0, 16), "Reading UUCP.LOG");
  EXPECT_TRUE(run.echoAfterExit);
  EXPECT_TRUE(run.canonicalAfterExit);
}

}  // namespace
}  // namespace grpaudit::testing

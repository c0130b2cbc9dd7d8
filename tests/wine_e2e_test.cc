// The Windows build end to end: grpaudit.exe under wine, beside the Linux
// build on the same input. Plain mode through pipes gives the same lines and
// the same report byte for byte (but for the time in its heading); in a
// pseudo-terminal wine's console shows the same framed screen and error
// screens, a function key ends a countdown, and Ctrl-C during a scan ends the run
// as on Linux, with the earlier report kept and no file left behind. Then
// what is Windows' own: its paths (shares, drives' current directories,
// PATH), the console as the log, code page 437 in plain mode, and the
// console left to the shell after a countdown.
//
// wine's console draws through its own screen buffer, and sometimes a
// character at a time, so only the rendered screens are compared.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "log_fixtures.h"
#include "makewild_builder.h"
#include "pty_harness.h"
#include "run_directory.h"
#include "waiting_log.h"

namespace grpaudit::testing {
namespace {

namespace fs = std::filesystem;

const std::string kEarlierReport = "the report of an earlier run\r\n";

// The Linux build's environment, and wine's settings for the Windows one.
std::vector<std::string> Environment(bool windows) {
  std::vector<std::string> env = TerminalEnvironment();
  if (!windows) return env;
  env.emplace_back("WINEDEBUG=-all");
  if (const char* prefix = std::getenv("WINEPREFIX"))
    env.emplace_back("WINEPREFIX=" + std::string(prefix));
  return env;
}

PtyOptions Options(const RunDirectory& dir, bool windows, std::vector<std::string> args) {
  PtyOptions options;
  if (windows) {
    options.program = GRPAUDIT_WINE_RUN;
    args.insert(args.begin(), GRPAUDIT_WINDOWS_EXE);
  }
  options.args = std::move(args);
  options.environment = Environment(windows);
  options.directory = dir.Name();
  options.timeoutMs = 20000;
  return options;
}

// The heading's "as of hh:mm on mm-dd-yy": each build reads its own clock.
std::string WithoutTime(std::string report) {
  const std::size_t at = report.find(" as of ");
  if (at != std::string::npos) report.replace(at + 7, 17, "hh:mm on mm-dd-yy");
  return report;
}

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The rows of the screen after the run, as text, and as the colours of
// their cells.
std::vector<std::string> Rows(const VtermScreen& vt) {
  std::vector<std::string> rows;
  for (int row = 1; row <= vt.Rows(); ++row) rows.push_back(vt.Row(row));
  return rows;
}

std::vector<std::string> Colours(const VtermScreen& vt) {
  std::vector<std::string> rows;
  for (int row = 1; row <= vt.Rows(); ++row) {
    std::string colours;
    for (int column = 1; column <= vt.Columns(); ++column) {
      const ScreenCell cell = vt.Cell(row, column);
      colours += std::to_string(cell.fg) + "/" + std::to_string(cell.bg) + (cell.bold ? "b " : " ");
    }
    rows.push_back(colours);
  }
  return rows;
}

TEST(WineEndToEndTest, TheExampleGivesTheLinuxReportAndLines) {
  std::string reports[2], lines[2];
  for (bool windows : {false, true}) {
    SCOPED_TRACE(windows ? "Windows" : "Linux");
    RunDirectory dir;
    fs::copy_file(fs::path(GRPAUDIT_EXAMPLES) / "MAKEWILD.DAT", dir.Root() / "MAKEWILD.DAT",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(GRPAUDIT_EXAMPLES) / "uucp.log", dir.Root() / "UUCP.LOG",
                  fs::copy_options::overwrite_existing);
    PipeResult run = RunWithPipes(Options(dir, windows, {"uucp.log"}));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    lines[windows] = WithoutCarriageReturns(run.out);
    reports[windows] = dir.Read("GRPAUDIT.RPT");
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"GRPAUDIT.RPT", "MAKEWILD.DAT", "UUCP.LOG"}));
  }
  EXPECT_NE(lines[0].find("GRPAUDIT operation is complete"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], lines[0]);
  ASSERT_GT(reports[0].size(), 400u);
  EXPECT_EQ(WithoutTime(reports[1]), WithoutTime(reports[0]));
}

TEST(WineEndToEndTest, TheFramedScreenIsTheLinuxOne) {
  std::vector<std::string> screens[2], colours[2];
  for (bool windows : {false, true}) {
    SCOPED_TRACE(windows ? "Windows" : "Linux");
    RunDirectory dir;
    PtyResult run = RunInPty(Options(dir, windows, {"uucp.log"}));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(run.screen->CursorVisible());
    screens[windows] = Rows(*run.screen);
    colours[windows] = Colours(*run.screen);
  }
  EXPECT_NE(screens[0][23].find("╚"), std::string::npos) << screens[0][23];
  EXPECT_EQ(screens[1], screens[0]);
  ASSERT_EQ(colours[1].size(), colours[0].size());
  for (std::size_t row = 0; row < colours[0].size(); ++row) {
    EXPECT_EQ(colours[1][row], colours[0][row]) << "row " << row + 1;
  }
}

// "/?", the Windows way to ask, gives the help, which names the manual that
// the zip holds.
TEST(WineEndToEndTest, SlashQuestionMarkAsksForTheHelp) {
  RunDirectory dir;
  PipeResult run = RunWithPipes(Options(dir, true, {"/?"}));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("GRPAUDIT Calling syntax example:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("--help (or -h, /?) shows this text"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("The manual: grpaudit.html beside grpaudit.exe."), std::string::npos)
      << run.out;
}

// `path` as the Windows build names it: wine's drive Z: is the root.
std::string WindowsPath(const fs::path& path) {
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// A run of the Windows build in plain mode that must write the report, with
// `settings` added to its environment.
PipeResult RunWindows(const RunDirectory& dir, const std::string& log,
                      const std::vector<std::string>& settings = {}) {
  PtyOptions options = Options(dir, true, {log});
  options.environment.insert(options.environment.end(), settings.begin(), settings.end());
  PipeResult run = RunWithPipes(options);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(dir.Read("GRPAUDIT.RPT").find("alt.test\r\n"), std::string::npos) << log;
  return run;
}

// Names as Windows users type them: a \\?\ path goes to the system as it
// stands and is shown without its prefix; a letter outside ASCII is shown
// as typed, in code page 437; and PATH is read as Windows reads it.
TEST(WineEndToEndTest, WindowsNamesAsTyped) {
  {
    RunDirectory dir;
    const std::string log = "\\\\?\\" + WindowsPath(dir.Root() / "UUCP.LOG");
    PipeResult run = RunWindows(dir, log);
    EXPECT_NE(run.out.find("Reading " + Upper(WindowsPath(dir.Root() / "UUCP.LOG")) + "\r\n"),
              std::string::npos)
        << run.out;
  }
  {
    RunDirectory dir;
    dir.File("\u00e9.log", kRunLog);
    PipeResult run = RunWindows(dir, "\u00e9.log");
    EXPECT_NE(run.out.find("Reading \u00e9.LOG\r\n"), std::string::npos) << run.out;
  }
  // MAKEWILD.DAT only along PATH: after an empty element, and in a quoted
  // element with a blank in its name. wine puts WINEPATH in front of PATH.
  for (const std::string& path : {std::string("Z:\\nowhere;;BOARD"), std::string("\"BOARD\"")}) {
    RunDirectory dir;
    dir.Dir("Wild Cat");
    fs::rename(dir.Root() / "MAKEWILD.DAT", dir.Root() / "Wild Cat/MAKEWILD.DAT");
    std::string wanted = path;
    wanted.replace(wanted.find("BOARD"), 5, WindowsPath(dir.Root() / "Wild Cat"));
    SCOPED_TRACE(wanted);
    RunWindows(dir, "uucp.log", {"WINEPATH=" + wanted});
  }
}

// wine's prefix, as scripts/wine-run.sh chooses it.
fs::path WinePrefix() {
  if (const char* prefix = std::getenv("WINEPREFIX")) return prefix;
  const char* tmp = std::getenv("TMPDIR");
  return fs::path(tmp != nullptr ? tmp : "/tmp") / ("grpaudit-wine-" + std::to_string(::getuid()));
}

// `directory` served as the network share \\server\logs: wine serves the
// directories of its prefix's dosdevices/unc so.
class WineShare {
 public:
  explicit WineShare(const fs::path& directory)
      : server_("grpaudit" + std::to_string(::getpid())),
        made_(WinePrefix() / "dosdevices" / "unc" / server_) {
    fs::create_directories(made_);
    fs::create_directory_symlink(directory, made_ / "logs");
  }
  ~WineShare() {
    std::error_code ignored;
    fs::remove_all(made_, ignored);
  }
  std::string Name() const { return "\\\\" + server_ + "\\logs"; }

 private:
  std::string server_;
  fs::path made_;
};

// Paths as Windows reads them: a \\server\share path (the log's, and
// WCHOME's) is that share's, not the current drive's; "Z:..\x" starts in
// drive Z's current directory; and a relative PATH element is read from
// the current directory.
TEST(WineEndToEndTest, PathsAsWindowsReadsThem) {
  RunDirectory board;
  const WineShare share(board.Root());
  {
    RunDirectory dir;
    fs::remove(dir.Root() / "MAKEWILD.DAT");
    const std::string log = share.Name() + "\\uucp.log";
    PipeResult run = RunWindows(dir, log, {"WCHOME=" + share.Name()});
    EXPECT_NE(run.out.find("Reading " + Upper(log) + "\r\n"), std::string::npos) << run.out;
  }
  {
    RunDirectory dir;
    RunWindows(dir, "Z:..\\" + dir.Root().filename().string() + "\\uucp.log");
  }
  {
    RunDirectory dir;
    dir.Dir("mw/p1");
    fs::rename(dir.Root() / "MAKEWILD.DAT", dir.Root() / "mw/p1/MAKEWILD.DAT");
    RunWindows(dir, "uucp.log", {"WINEPATH=..\\" + dir.Root().filename().string() + "\\mw\\p1"});
  }
}

// The console named as the log (CON, CONIN$, and con.log, which Windows
// takes for CON) is the full screen's own terminal: refused, with the
// earlier report kept, as Linux refuses /dev/tty.
TEST(WineEndToEndTest, TheConsoleIsNoLog) {
  for (const std::string name : {"CON", "CONIN$", "con.log", "CON </dev/null"}) {
    SCOPED_TRACE(name);
    RunDirectory dir;
    dir.File("GRPAUDIT.RPT", kEarlierReport);
    PtyOptions options = Options(dir, true, {name.substr(0, name.find(' '))});
    if (name.find(' ') != std::string::npos) {
      // Whatever standard input is.
      options.args.insert(options.args.begin(),
                          {"-c", "exec \"$0\" \"$@\" </dev/null", options.program});
      options.program = "/bin/sh";
    }
    PtyInput key;
    key.whenScreenShows = "strike any key";
    key.whenKeyboardRaw = true;
    key.bytes = "x";
    if (options.program != "/bin/sh") options.inputs = {key};
    PtyResult run = RunInPty(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1);
    const std::vector<std::string> rows = Rows(*run.screen);
    const std::string wanted =
        "Problem reading " + Upper(name.substr(0, name.find(' '))) + ": the screen's own terminal";
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
      return row.find(wanted) != std::string::npos;
    })) << run.output;
    EXPECT_EQ(dir.Read("GRPAUDIT.RPT"), kEarlierReport);
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"GRPAUDIT.RPT", "MAKEWILD.DAT", "UUCP.LOG"}));
  }
}

// True when a row of the screen after `run` holds `text`.
bool Shows(const PtyResult& run, const std::string& text) {
  for (int row = 1; row <= run.screen->Rows(); ++row) {
    if (run.screen->Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// Plain mode in a console (one smaller than 80 x 24, or with stdout
// redirected) shows names in code page 437 as the full screen does, on each
// stream that is the console: é as itself, ■ for a letter the code page
// lacks.
TEST(WineEndToEndTest, PlainModeInTheConsoleShowsCodePage437) {
  RunDirectory dir;
  dir.File("p/\u00e9.log", kRunLog);
  dir.File("p/\u0416\u0443\u043a.log", kRunLog);
  const struct {
    std::string log, shown;
  } cases[] = {
      {"p\\\u00e9.log", "Reading P\\\u00e9.LOG"},
      {"p\\\u0416\u0443\u043a.log", "Reading P\\\u25a0\u25a0\u25a0.LOG"},
      {"p\\nosuch\u00e9.log", "grpaudit: no file matches p\\nosuch\u00e9.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    PtyOptions options = Options(dir, true, {c.log});
    options.rows = 20;
    options.columns = 70;
    PtyResult run = RunInPty(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_TRUE(Shows(run, c.shown)) << run.output;
  }
  // stdout into a file, stderr the console.
  PtyOptions options = Options(dir, true, {"p\\nosuch\u00e9.log"});
  options.args.insert(options.args.begin(), {"-c", "exec \"$0\" \"$@\" >out.txt", options.program});
  options.program = "/bin/sh";
  PtyResult run = RunInPty(options);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_TRUE(Shows(run, "grpaudit: no file matches p\\nosuch\u00e9.log")) << run.output;
  EXPECT_NE(dir.Read("out.txt").find("GRPAUDIT Calling syntax example:"), std::string::npos);
}

// A log and a MAKEWILD.DAT deeper than 260 characters: named on the command
// line, and found through WCHOME and through PATH. The report's directory
// stays short: wine cannot start a program in a deeper one.
TEST(WineEndToEndTest, PathsDeeperThan260Characters) {
  RunDirectory dir;
  fs::path deep = dir.Root();
  for (int i = 0; i < 10; ++i) deep /= "a directory thirty letters " + std::to_string(100 + i);
  fs::create_directories(deep);
  fs::rename(dir.Root() / "UUCP.LOG", deep / "uucp.log");
  fs::rename(dir.Root() / "MAKEWILD.DAT", deep / "MAKEWILD.DAT");
  const std::string log = WindowsPath(deep / "uucp.log");
  ASSERT_GT(log.size(), 300u);
  RunWindows(dir, log, {"WCHOME=" + WindowsPath(deep)});
  RunWindows(dir, log, {"WINEPATH=" + WindowsPath(deep)});
}

// The screens of both builds after the same failing run, with `inputs`.
void ExpectTheLinuxErrorScreen(const std::function<void(RunDirectory&)>& prepare,
                               const std::vector<PtyInput>& inputs, double secondsBelow) {
  std::vector<std::string> screens[2];
  for (bool windows : {false, true}) {
    SCOPED_TRACE(windows ? "Windows" : "Linux");
    RunDirectory dir;
    prepare(dir);
    PtyOptions options = Options(dir, windows, {"uucp.log"});
    options.inputs = inputs;
    PtyResult run = RunInPty(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.inputsSent, static_cast<int>(inputs.size()));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_LT(run.elapsedSeconds, secondsBelow);
    screens[windows] = Rows(*run.screen);
  }
  EXPECT_EQ(screens[1], screens[0]);
}

// MAKEWILD.DAT is a directory: found, but it cannot be read.
TEST(WineEndToEndTest, AnECodeScreenIsTheLinuxOne) {
  ExpectTheLinuxErrorScreen(
      [](RunDirectory& dir) {
        fs::remove(dir.Root() / "MAKEWILD.DAT");
        dir.Dir("MAKEWILD.DAT");
      },
      {}, 10);
}

// A MAKEWILD.DAT of a version the program does not know ends after a
// 5-second countdown, which one key, a function key, cuts short.
TEST(WineEndToEndTest, AFunctionKeyEndsTheCountdown) {
  PtyInput key;
  key.whenScreenShows = "Program will terminate in 5 seconds";
  key.whenKeyboardRaw = true;  // wine's console reads the terminal only while asked
  key.bytes = "\x1b[15~";      // F5
  ExpectTheLinuxErrorScreen(
      [](RunDirectory& dir) {
        Makewild makewild;
        makewild.version = "9.9";
        dir.File("MAKEWILD.DAT", makewild.Bytes());
      },
      {key}, 4);
}

// The log is a named pipe whose writer stays open, so the scan waits for
// more until Ctrl-C ends it: status 130, the console given back, the
// earlier report kept and no file left behind.
TEST(WineEndToEndTest, CtrlCDuringAScanEndsCleanly) {
  RunDirectory dir;
  dir.File("GRPAUDIT.RPT", kEarlierReport);
  const WaitingLog log(dir, CountingLine("alt.test, comp.misc"));
  ASSERT_TRUE(log.Ready());

  PtyOptions options = Options(dir, true, {"uucp.log"});
  PtyInput interrupt;
  interrupt.whenScreenShows = "Large logs may take several minutes";
  interrupt.afterMs = 300;
  interrupt.bytes = "\x03";
  options.inputs = {interrupt};
  PtyResult run = RunInPty(options);

  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.inputsSent, 1);
  EXPECT_EQ(run.exitStatus, 128 + 2);
  EXPECT_TRUE(run.screen->CursorVisible());
  EXPECT_EQ(run.screen->Pen().fg, kDefaultColour);
  EXPECT_EQ(run.screen->Pen().bg, kDefaultColour);
  EXPECT_EQ(dir.Read("GRPAUDIT.RPT"), kEarlierReport);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"GRPAUDIT.RPT", "MAKEWILD.DAT", "UUCP.LOG"}));
}

// A countdown that runs out leaves the console to the shell that started
// the run: the next command typed there runs.
TEST(WineEndToEndTest, TheConsoleTakesTheNextCommandAfterACountdown) {
  RunDirectory dir;
  Makewild makewild;
  makewild.version = "9.9";
  dir.File("MAKEWILD.DAT", makewild.Bytes());
  PtyOptions options = Options(dir, true, {"cmd"});
  options.args.erase(options.args.begin());  // wine-run.sh cmd, not grpaudit.exe cmd
  PtyInput run;
  run.whenScreenShows = ">";
  run.afterMs = 500;
  run.bytes = WindowsPath(GRPAUDIT_WINDOWS_EXE) + " uucp.log\r";
  PtyInput next;
  next.whenScreenShows = "Program will terminate in 5 seconds";
  next.afterMs = 0;
  PtyInput echo;
  echo.afterMs = 7000;  // the countdown has run out
  echo.bytes = "echo next-ok\r";
  PtyInput exit;
  exit.whenScreenShows = "next-ok";
  exit.afterMs = 1000;
  exit.bytes = "exit\r";
  options.inputs = {run, next, echo, exit};
  PtyResult result = RunInPty(options);
  const std::vector<std::string> rows = Rows(*result.screen);
  std::string screen;
  for (const std::string& row : rows) screen += row + "\n";
  EXPECT_FALSE(result.timedOut) << screen;
  EXPECT_EQ(result.inputsSent, 4) << screen;
  EXPECT_EQ(result.exitStatus, 0) << screen;
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
    return row.rfind("next-ok", 0) == 0;
  })) << screen;
}

}  // namespace
}  // namespace grpaudit::testing

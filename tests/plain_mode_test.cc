// Plain mode end to end: the real grpaudit with its output on pipes, or on
// a terminal it must not draw on (too small, dumb or unknown, or asked for
// --help); with it the command line as a Linux user meets it: --help, -h and
// --version, a name that matches nothing, and which of several files whose
// names differ only in case is read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pty_harness.h"
#include "run_directory.h"
#include "waiting_log.h"

namespace grpaudit::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgress =
    "Reading MAKEWILD.DAT info\n"
    "Reading UUCP.LOG\n"
    "Large logs may take several minutes ...\n"
    "Writing GRPAUDIT.RPT\n"
    "GRPAUDIT operation is complete, see GRPAUDIT.RPT.\n";

constexpr const char* kHelp =
    "\n"
    "GRPAUDIT Calling syntax example:\n"
    "\n"
    "     GRPAUDIT filename.ext\n"
    "\n"
    "     where filename.ext is the name (including drive and path\n"
    "     if required, of the wcGATE UUCP log you wish to analyze.\n"
    "\n"
    "GRPAUDIT will generate a file named GRPAUDIT.RPT in the current\n"
    "directory, listing any imported newsgroups that are not set up\n"
    "in your NEWSGROUPS.DAT file, managed by MAKEGATE.\n"
    "\n";

// What --help adds below the calling syntax.
constexpr const char* kOptionsHelp =
    "Alone on the command line, --help (or -h) shows this text and\n"
    "--version the version. The manual: man grpaudit.\n"
    "\n";

PipeResult RunPiped(const RunDirectory& dir, std::vector<std::string> args,
                    std::vector<std::string> env = TerminalEnvironment()) {
  PtyOptions options;
  options.args = std::move(args);
  options.environment = std::move(env);
  options.directory = dir.Name();
  return RunWithPipes(options);
}

// The same text as a terminal shows it: LF becomes CR LF.
std::string WithTerminalLineEnds(std::string text) {
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) {
    text.insert(at, "\r");
  }
  return text;
}

TEST(PlainModeTest, ProgressLinesOnStdoutOnceEach) {
  RunDirectory dir;
  PipeResult run = RunPiped(dir, {"uucp.log"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, kProgress);
  EXPECT_EQ(run.err, "");
}

TEST(PlainModeTest, OptionsAloneOnTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--help"}, std::string(kHelp) + kOptionsHelp},
      {{"-h"}, std::string(kHelp) + kOptionsHelp},
      {{"--version"}, "grpaudit 1.01\n"},
      // The command line is joined and trimmed before it is looked at.
      {{" --help "}, std::string(kHelp) + kOptionsHelp},
      {{"", "-h"}, std::string(kHelp) + kOptionsHelp},
      {{"--version", ""}, "grpaudit 1.01\n"},
  };
  RunDirectory dir;
  for (const Case& c : cases) {
    PipeResult run = RunPiped(dir, c.args);
    const std::string what = "'" + c.args[0] + "' of " + std::to_string(c.args.size());
    EXPECT_EQ(run.exitStatus, 0) << what;
    EXPECT_EQ(run.out, c.out) << what;
    EXPECT_EQ(run.err, "") << what;
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"MAKEWILD.DAT", "UUCP.LOG"}));
}

// The help or the version is the whole job of such a run: when it cannot be
// written, the run fails.
TEST(PlainModeTest, OptionsThatCannotBeWrittenFail) {
  RunDirectory dir;
  for (const char* option : {"--help", "--version"}) {
    PtyOptions options;
    options.args = {option};
    options.environment = TerminalEnvironment();
    options.directory = dir.Name();
    EXPECT_EQ(RunWithPipes(options, Stdout::kFull).exitStatus, 1) << option;
  }
}

// A file named like an option is read when the command line is more than
// the option: here, a path to it.
TEST(PlainModeTest, AFileNamedLikeAnOption) {
  RunDirectory dir;
  dir.File("--help", kRunLog);
  PipeResult run = RunPiped(dir, {"./--help"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("Reading ./--HELP\n"), std::string::npos) << run.out;
}

// On a terminal that the full screen could use, --help still prints plain
// lines: no clearing, no colours, not one escape sequence.
TEST(PlainModeTest, HelpOnATerminalIsPlainText) {
  RunDirectory dir;
  PtyOptions options;
  options.args = {"--help"};
  options.environment = TerminalEnvironment();
  options.directory = dir.Name();
  PtyResult run = RunInPty(options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, WithTerminalLineEnds(std::string(kHelp) + kOptionsHelp));
}

// The log named as typed is read, even beside a file with the upper-cased
// name; a name that matches nothing exactly is read by the DOS rules. The
// screen shows the DOS form either way.
TEST(PlainModeTest, TheNameAsTypedIsRead) {
  RunDirectory dir;  // holds UUCP.LOG
  dir.File("uucp.log", "* lower.case do(es) not exist in NEWSGROUPS.DAT\r\n");
  dir.File("Other.Log", "* mixed.case do(es) not exist in NEWSGROUPS.DAT\r\n");
  dir.File("other.log", "* lower.case do(es) not exist in NEWSGROUPS.DAT\r\n");
  struct Case {
    std::string typed;
    std::string name;  // the name in the report
  } cases[] = {
      {"uucp.log", "lower.case"},
      {"UUCP.LOG", "alt.test"},
      {"Uucp.Log", "alt.test"},  // no exact name: UUCP.LOG is the DOS form
      {"other.log", "lower.case"},
      {"OTHER.log", "mixed.case"},  // in any case: the first in byte order
  };
  for (const Case& c : cases) {
    PipeResult run = RunPiped(dir, {c.typed});
    ASSERT_EQ(run.exitStatus, 0) << c.typed << "\n" << run.err;
    std::string dosForm = c.typed;
    for (char& ch : dosForm) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    EXPECT_NE(run.out.find("Reading " + dosForm + "\n"), std::string::npos) << run.out;
    const std::string report = dir.Read("GRPAUDIT.RPT");
    EXPECT_NE(report.find("\r\n" + c.name + "\r\n"), std::string::npos) << c.typed;
  }
}

// No argument, or one that matches nothing: the help on stdout, status 2,
// and for an argument that names nothing, that name as typed on stderr.
// An option with anything beside it is part of the path.
TEST(PlainModeTest, HelpOnStdoutWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, ""},
      {{"   "}, ""},
      {{"nothing.log"}, "grpaudit: no file matches nothing.log\n"},
      {{"  two words  ", "x"}, "grpaudit: no file matches two words   x\n"},
      {{"--help", "UUCP.LOG"}, "grpaudit: no file matches --help UUCP.LOG\n"},
      {{"--version", "--help"}, "grpaudit: no file matches --version --help\n"},
      {{"-H"}, "grpaudit: no file matches -H\n"},
      // A control byte reaches stderr as its glyph, never as itself.
      {{"a\x1B[2J.log"}, "grpaudit: no file matches a←[2J.log\n"},
  };
  RunDirectory dir;
  for (const Case& c : cases) {
    PipeResult run = RunPiped(dir, c.args);
    EXPECT_EQ(run.exitStatus, 2) << c.err;
    EXPECT_EQ(run.out, kHelp) << c.err;
    EXPECT_EQ(run.err, c.err);
  }
}

// The log line carries the path; its control bytes come out as the glyphs
// the screen would show, or as ASCII stand-ins outside a UTF-8 locale.
TEST(PlainModeTest, ControlBytesInThePathComeOutAsGlyphs) {
  const std::string hostile =
      "A\x1B[2J\x07\r\n\x9B"
      "31M.LOG";
  RunDirectory dir;
  dir.File(hostile, kRunLog);
  struct Case {
    const char* locale;
    std::string line;
  } cases[] = {{"LANG=C.UTF-8", "Reading A←[2J•♪◙¢31M.LOG\n"},
               {"LANG=C", "Reading A<[2J*/oc31M.LOG\n"}};
  for (const Case& c : cases) {
    PipeResult run = RunPiped(dir, {hostile}, {"PATH=/usr/bin:/bin", c.locale});
    EXPECT_EQ(run.exitStatus, 0) << c.locale;
    EXPECT_NE(run.out.find(c.line), std::string::npos) << c.locale << "\n" << run.out;
    for (char ch : run.out) {
      const auto byte = static_cast<unsigned char>(ch);
      EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F)) << c.locale << " " << +byte;
    }
  }
}

struct TerminalCase {
  const char* name;
  int rows, columns;
  std::optional<std::string> term;
  friend void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }
};

class PlainOnTerminalTest : public ::testing::TestWithParam<TerminalCase> {};

// Too small, dumb, unknown or unnamed: the terminal gets the plain lines and
// not one escape sequence.
TEST_P(PlainOnTerminalTest, NoScreenIsDrawn) {
  const TerminalCase& c = GetParam();
  RunDirectory dir;
  PtyOptions options;
  options.args = {"uucp.log"};
  options.environment = {"LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  if (c.term) options.environment.push_back("TERM=" + *c.term);
  options.directory = dir.Name();
  options.rows = c.rows;
  options.columns = c.columns;
  PtyResult run = RunInPty(options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output.find('\x1B'), std::string::npos);
  EXPECT_EQ(run.output, WithTerminalLineEnds(kProgress));
  EXPECT_TRUE(run.echoAfterExit);
}

// A reader that stops reading (| head -1, | true), a full disk, a closed
// stdout: the progress lines are lost, never the report, and the status is
// the job's. No progress line ends up in a file the program writes.
TEST(PlainModeTest, ProgressThatCannotBeWrittenNeverStopsTheJob) {
  for (const auto& [to, name] :
       {std::pair{Stdout::kGonePipe, "| true"}, std::pair{Stdout::kFull, ">/dev/full"},
        std::pair{Stdout::kClosed, ">&-"}}) {
    SCOPED_TRACE(name);
    RunDirectory dir;
    dir.File("GRPAUDIT.RPT", "an earlier report\r\n");
    PtyOptions options;
    options.args = {"uucp.log"};
    options.environment = TerminalEnvironment();
    options.directory = dir.Name();
    PipeResult run = RunWithPipes(options, to);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    const std::string report = dir.Read("GRPAUDIT.RPT");
    EXPECT_NE(report.find("alt.test\r\ncomp.misc\r\n\r\n<eof>\r\n"), std::string::npos);
    EXPECT_EQ(report.find("Reading"), std::string::npos);
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"GRPAUDIT.RPT", "MAKEWILD.DAT", "UUCP.LOG"}));

    // A run that fails still fails, and says why on stderr.
    fs::remove(dir.Root() / "MAKEWILD.DAT");
    run = RunWithPipes(options, to);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("Unable to locate MAKEWILD.DAT in the DOS path."), std::string::npos);
  }
}

// Each progress line is out before its phase starts: with 2>&1 it comes
// before the phase's error lines, and a run killed in the middle of a phase
// has shown the line of that phase.
TEST(PlainModeTest, EachProgressLineIsOutBeforeItsPhase) {
  RunDirectory dir;
  fs::remove(dir.Root() / "MAKEWILD.DAT");
  PtyOptions options;
  options.args = {"uucp.log"};
  options.environment = TerminalEnvironment();
  options.directory = dir.Name();
  PipeResult run = RunWithPipes(options, Stdout::kSameAsStderr);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out.rfind("Reading MAKEWILD.DAT info\n", 0), 0u) << run.out;

  RunDirectory waiting;
  const WaitingLog log(waiting);
  ASSERT_TRUE(log.Ready());
  options.directory = waiting.Name();
  PtyInput term;
  term.whenScreenShows = "Large logs may take several minutes ...\n";
  term.afterMs = 200;
  term.signal = SIGTERM;
  options.inputs = {term};
  options.timeoutMs = 10000;
  run = RunWithPipes(options, Stdout::kSameAsStderr);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.termSignal, SIGTERM);
  EXPECT_EQ(
      run.out,
      "Reading MAKEWILD.DAT info\nReading UUCP.LOG\nLarge logs may take several minutes ...\n");
}

INSTANTIATE_TEST_SUITE_P(Terminals, PlainOnTerminalTest,
                         ::testing::Values(TerminalCase{"Columns79", 24, 79, "xterm-256color"},
                                           TerminalCase{"Rows23", 23, 80, "xterm-256color"},
                                           TerminalCase{"Dumb", 25, 80, "dumb"},
                                           TerminalCase{"Unknown", 25, 80, "no-such-terminal"},
                                           TerminalCase{"Unset", 25, 80, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace grpaudit::testing

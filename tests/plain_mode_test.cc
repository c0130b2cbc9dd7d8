// Plain mode end to end: the real grpaudit with its output on pipes, or on
// a terminal it must not draw on (too small, dumb or unknown).

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pty_harness.h"
#include "run_directory.h"

namespace grpaudit::testing {
namespace {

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

PipeResult RunPiped(const RunDirectory& dir, std::vector<std::string> args,
                    std::vector<std::string> env = TerminalEnvironment()) {
  PtyOptions options;
  options.args = std::move(args);
  options.environment = std::move(env);
  options.directory = dir.Name();
  return RunWithPipes(options);
}

TEST(PlainModeTest, ProgressLinesOnStdoutOnceEach) {
  RunDirectory dir;
  PipeResult run = RunPiped(dir, {"uucp.log"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, kProgress);
  EXPECT_EQ(run.err, "");
}

TEST(PlainModeTest, HelpOnStdoutWithStatusTwo) {
  RunDirectory dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"nothing.log"}}) {
    PipeResult run = RunPiped(dir, args);
    EXPECT_EQ(run.exitStatus, 2) << args.size();
    EXPECT_EQ(run.out, kHelp) << args.size();
    EXPECT_EQ(run.err, "") << args.size();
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
  std::string expected = kProgress;
  for (std::size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at += 2) {
    expected.insert(at, "\r");  // the terminal's own line ends
  }
  EXPECT_EQ(run.output, expected);
  EXPECT_TRUE(run.echoAfterExit);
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

// The error path of the real program: in plain mode through pipes, and on a
// pseudo-terminal, where a key cuts the countdown short.
//
// The program ends by moving to the bottom row and printing a line end,
// which scrolls the screen up one row: row r of the program's screen is
// row r - 1 of the terminal afterwards.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "makewild_builder.h"
#include "pty_harness.h"
#include "temp_tree.h"

namespace grpaudit::testing {
namespace {

const std::string kUnsupported = "Unsupported MAKEWILD version: 9.9";
const std::string kWriteDown = ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<";
const std::string kFiveSeconds = " Program will terminate in 5 seconds - or strike any key ";

// A run directory with a log; with `makewildVersion`, a MAKEWILD.DAT of that
// version in WCHOME, else none anywhere. The environment goes with it.
struct FailingRun {
  explicit FailingRun(const std::string& makewildVersion = "") {
    tree.File("UUCP.LOG", "* alt.test do(es) not exist in NEWSGROUPS.DAT\r\n");
    options.args = {"uucp.log"};
    options.directory = tree.Root().string();
    options.environment = TerminalEnvironment();
    for (std::string& entry : options.environment) {
      if (entry.rfind("PATH=", 0) == 0) entry = "PATH=" + tree.Dir("bin").string();
    }
    if (!makewildVersion.empty()) {
      Makewild makewild;
      makewild.version = makewildVersion;
      tree.File("wc/MAKEWILD.DAT", makewild.Bytes());
      options.environment.push_back("WCHOME=" + (tree.Root() / "wc").string());
    }
  }
  TempTree tree;
  PtyOptions options;
};

// The cells of `row` where `text` stands when centred (ASCII only).
std::string AtCentre(const VtermScreen& vt, int row, const std::string& text) {
  const int column = 40 - static_cast<int>(text.size() / 2);
  return vt.Text(row, column, column + static_cast<int>(text.size()) - 1);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(ErrorPathEndToEndTest, PlainModeTellsTheErrorOnStderrAndEndsWithStatus1) {
  struct Case {
    const char* name;
    std::string makewildVersion;  // empty: no MAKEWILD.DAT anywhere
    std::string err;
  } cases[] = {
      {"ECode screen", "",
       "grpaudit: Unable to locate MAKEWILD.DAT in the DOS path.\n"
       "grpaudit: ECode error: 258, Element: 5000\n"},
      // On a screen this one counts down for 5 seconds; plain mode does not wait.
      {"write-down screen", "9.9",
       "grpaudit: " + kUnsupported + "\ngrpaudit: " + kWriteDown + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FailingRun setup(c.makewildVersion);
    const auto start = std::chrono::steady_clock::now();
    PipeResult run = RunWithPipes(setup.options);
    EXPECT_LT(SecondsSince(start), 3.0);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "Reading MAKEWILD.DAT info\n");
    EXPECT_FALSE(std::filesystem::exists(setup.tree.Root() / "GRPAUDIT.RPT"));
  }
}

TEST(ErrorPathEndToEndTest, AKeyDuringTheCountdownEndsTheProgramAtOnce) {
  struct Case {
    const char* name;
    bool key;
    double atLeast, below;  // seconds the run takes
  } cases[] = {{"key", true, 0, 4.0}, {"no key", false, 4.5, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FailingRun setup("9.9");
    if (c.key) {
      PtyInput key;
      key.whenScreenShows = kFiveSeconds;
      key.whenKeyboardRaw = true;
      key.bytes = "x";
      setup.options.inputs.push_back(key);
    }
    PtyResult run = RunInPty(setup.options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_GE(run.elapsedSeconds, c.atLeast);
    EXPECT_LT(run.elapsedSeconds, c.below);
    EXPECT_EQ(run.inputsSent, c.key ? 1 : 0);

    const VtermScreen& vt = *run.screen;
    EXPECT_EQ(AtCentre(vt, 19, kUnsupported), kUnsupported) << vt.Row(19);
    EXPECT_EQ(vt.Text(20, 2, 78), std::string(77, ' '));
    EXPECT_EQ(AtCentre(vt, 21, kWriteDown), kWriteDown) << vt.Row(21);
    EXPECT_EQ(AtCentre(vt, 22, kFiveSeconds), kFiveSeconds) << vt.Row(22);
    EXPECT_EQ(vt.Bells(), 2);
    EXPECT_TRUE(run.echoAfterExit);
    EXPECT_TRUE(run.canonicalAfterExit);
  }
}

}  // namespace
}  // namespace grpaudit::testing

// The command line and the argument check, run in-process on a scratch
// directory.

#include "driver/driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fakes.h"
#include "makewild_builder.h"
#include "run_phase.h"
#include "temp_tree.h"

namespace grpaudit {
namespace {

using testing::Harness;
using testing::Makewild;
using testing::RunPhase;
using testing::TempTree;
using testing::WorkingDirectory;

std::string Typed(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return TypedCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(TypedCommandLineTest, JoinsWithBlanksAndTrimsBothEnds) {
  struct Case {
    std::vector<std::string> args;
    std::string typed;
  } cases[] = {
      {{"grpaudit"}, ""},
      {{"grpaudit", "   "}, ""},
      {{"grpaudit", "log.txt"}, "log.txt"},
      {{"grpaudit", "  log.txt  "}, "log.txt"},
      {{"grpaudit", "my", "uucp", "log"}, "my uucp log"},
      {{"grpaudit", "", "x"}, "x"},
      {{"grpaudit", "c:\\wc\\Uucp.Log"}, "c:\\wc\\Uucp.Log"},
  };
  for (const Case& c : cases) EXPECT_EQ(Typed(c.args), c.typed) << c.args.back();
}

class DriverRunTest : public ::testing::Test {
 protected:
  DriverRunTest() : cwd_(tree_.Root()) {
    tree_.File("MAKEWILD.DAT", Makewild{}.Bytes());
    h_.platform.environment = {{"PATH", "/usr/bin"}};
  }

  // Runs the program on the command line `typed`; the exit status.
  int Run(const std::string& typed) { return RunGuarded(h_.state, typed); }

  std::string Report() const {
    std::ifstream in(tree_.Root() / "GRPAUDIT.RPT", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TempTree tree_;
  WorkingDirectory cwd_;
  Harness h_;
};

constexpr char kCountingLine[] = "* alt.test do(es) not exist in NEWSGROUPS.DAT\r\n";

TEST_F(DriverRunTest, LowerCaseArgumentWithBlanksIsShownUpperCased) {
  tree_.File("log.txt", kCountingLine);
  EXPECT_EQ(Run(Typed({"grpaudit", "  log.txt  "})), 0);
  EXPECT_EQ(h_.state.logPath.dos, "LOG.TXT");
  EXPECT_EQ(h_.ErrorRow(10), "Reading LOG.TXT");
  EXPECT_NE(Report().find("\r\nalt.test\r\n"), std::string::npos);
}

// Every letter of the argument reaches the screen upper-cased.
TEST_F(DriverRunTest, TheScreenShowsTheWholeArgumentUpperCased) {
  tree_.File("abcdefghijklmnopqrstuvwxyz.log", kCountingLine);
  EXPECT_EQ(Run(Typed({"grpaudit", "abcdefghijklmnopqrstuvwxyz.log"})), 0);
  EXPECT_EQ(h_.ErrorRow(10), "Reading ABCDEFGHIJKLMNOPQRSTUVWXYZ.LOG");
}

TEST_F(DriverRunTest, TwoWordsAreOnePath) {
  tree_.File("MY LOG", kCountingLine);
  EXPECT_EQ(Run("my log"), 0);
  EXPECT_EQ(h_.state.logPath.dos, "MY LOG");
}

TEST_F(DriverRunTest, NothingToReadShowsTheHelp) {
  for (const char* tail : {"", "NO.SUCH", "NOWHERE\\LOG.TXT"}) {
    Harness h;
    EXPECT_EQ(RunGuarded(h.state, tail), 2) << tail;
    EXPECT_EQ(h.Row(6, 1, 32), "GRPAUDIT Calling syntax example:") << tail;  // row 7, scrolled
    EXPECT_EQ(h.state.store.Slot().blockUnits, 0) << tail;
  }
}

// A name found as typed passes the argument check with one look-up: no
// directory is listed, and its upper-cased spelling meeting something else
// (a file WC beside the directory wc) does not turn it away.
TEST_F(DriverRunTest, TheNameAsTypedPassesTheCheckWithoutAListing) {
  tree_.File("wc/uucp.log", kCountingLine);
  tree_.File("WC", "not a directory");
  h_.platform.environment.push_back({"WCHOME", tree_.Root().string() + "/"});
  std::vector<std::string> listed;
  bool reporting = false;  // the report looks through its own directory
  h_.platform.fault = [&](std::string_view operation, const std::string& path) {
    if (operation == "LockDirectory") reporting = true;
    if (operation == "ListDirectory" && !reporting) listed.push_back(path);
    return 0;
  };
  EXPECT_EQ(Run("wc/uucp.log"), 0);
  EXPECT_EQ(h_.ErrorRow(10), "Reading WC/UUCP.LOG");
  EXPECT_NE(Report().find("\r\nalt.test\r\n"), std::string::npos);
  EXPECT_EQ(listed, std::vector<std::string>{});
}

// A pattern or a directory passes the argument check, which counts directory
// entries, and then fails to open as a log.
TEST_F(DriverRunTest, PatternAndDirectoryPassTheCheckAndFailTheOpen) {
  tree_.File("A.TXT", kCountingLine);
  tree_.Dir("LOGS");
  struct Case {
    const char* tail;
    const char* traceback;  // row 21; empty when the end has none
  } cases[] = {{"*.TXT", "++ TRACEBACK: 53"}, {"LOGS", ""}};
  for (const Case& c : cases) {
    Harness h;
    h.platform.environment = h_.platform.environment;
    EXPECT_EQ(RunGuarded(h.state, c.tail), 1) << c.tail;
    EXPECT_EQ(h.ErrorRow(20), std::string("Problem reading ") + c.tail);
    EXPECT_EQ(h.ErrorRow(21), c.traceback);
  }
  EXPECT_FALSE(std::filesystem::exists(tree_.Root() / "GRPAUDIT.RPT"));
}

}  // namespace
}  // namespace grpaudit

// Faults of the system in runs of the real grpaudit in a pseudo-terminal:
// files the user may not read, and a fatal signal while the log is read.
//
// The program ends by moving to the bottom row and printing a line end,
// which scrolls the screen up one row: row r of the program's screen is
// row r - 1 of the terminal afterwards.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "log_fixtures.h"
#include "pty_harness.h"
#include "run_directory.h"
#include "waiting_log.h"

namespace grpaudit::testing {
namespace {

namespace fs = std::filesystem;

const std::string kEarlierReport = "the report of an earlier run\r\n";
constexpr int kNobody = 65534;

bool RowShows(const VtermScreen& vt, int row, const std::string& text) {
  return vt.Row(row).find(text) != std::string::npos;
}

struct UnreadableCase {
  const char* name;
  const char* file;     // the one the user may not read
  std::string waitFor;  // the screen line on which a key is typed; empty: none
  std::vector<std::pair<int, std::string>> rows;  // program rows and what they show
  int bells;
  friend void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }
};

class UnreadableFileTest : public ::testing::TestWithParam<UnreadableCase> {};

// Permission is refused by the system, so the run must not be root's, who
// may read anything: as root the child becomes nobody, and the run
// directory and a copy of the program are opened up for that user.
TEST_P(UnreadableFileTest, EndsOnItsErrorScreen) {
  const UnreadableCase& c = GetParam();
  RunDirectory dir;
  dir.File("GRPAUDIT.RPT", kEarlierReport);
  const fs::path program = dir.Root() / "bin" / "grpaudit";
  fs::create_directories(program.parent_path());
  fs::copy_file(GrpauditBinary(), program);
  fs::permissions(dir.Root(), fs::perms(0755));
  fs::permissions(program.parent_path(), fs::perms(0755));
  fs::permissions(program, fs::perms(0755));
  for (const char* file : {"MAKEWILD.DAT", "UUCP.LOG", "GRPAUDIT.RPT"}) {
    fs::permissions(dir.Root() / file, fs::perms(0644));
  }
  fs::permissions(dir.Root() / c.file, fs::perms::none);

  PtyOptions options;
  options.program = program.string();
  options.args = {"uucp.log"};
  options.environment = TerminalEnvironment();
  options.directory = dir.Name();
  options.timeoutMs = 20000;
  if (::geteuid() == 0) {
    options.runAsUser = kNobody;
  } else if (::access((dir.Root() / c.file).c_str(), R_OK) == 0) {
    GTEST_SKIP() << "this user reads files whatever their permissions";
  }
  if (!c.waitFor.empty()) {
    PtyInput key;
    key.whenScreenShows = c.waitFor;
    key.whenKeyboardRaw = true;
    key.bytes = "x";
    options.inputs.push_back(key);
  }
  PtyResult run = RunInPty(options);
  if (run.exitStatus == kSwitchUserFailed) GTEST_SKIP() << "cannot switch to user " << kNobody;

  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.inputsSent, static_cast<int>(options.inputs.size()));
  EXPECT_LT(run.elapsedSeconds, 10.0);  // the key cut the countdown short
  const VtermScreen& vt = *run.screen;
  for (const auto& [row, text] : c.rows) {
    EXPECT_TRUE(RowShows(vt, row - 1, text)) << row << ": " << vt.Row(row - 1);
  }
  EXPECT_EQ(vt.Bells(), c.bells);
  EXPECT_TRUE(run.echoAfterExit);
  EXPECT_EQ(dir.Read("GRPAUDIT.RPT"), kEarlierReport);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFileTest,
    ::testing::Values(
        UnreadableCase{"Log",
                       "UUCP.LOG",
                       "Program will terminate in 15 seconds - or strike any key",
                       {{20, "Problem reading UUCP.LOG"},
                        {22, "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY"},
                        {23, "Program will terminate in 15 seconds - or strike any key"}},
                       2},
        UnreadableCase{
            "Makewild", "MAKEWILD.DAT", "", {{22, "ECode error: 261, Element: 5000"}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A MAKEWILD.DAT that is a named pipe (or any file that is not a regular
// one) is refused at once with the access failure; nothing waits for a
// writer that never comes.
TEST(ConfigurationFileTest, ANamedPipeIsRefusedAtOnce) {
  RunDirectory dir;
  dir.File("GRPAUDIT.RPT", kEarlierReport);
  const fs::path makewild = dir.Root() / "MAKEWILD.DAT";
  fs::remove(makewild);
  ASSERT_EQ(::mkfifo(makewild.c_str(), 0600), 0);
  PtyOptions options;
  options.args = {"uucp.log"};
  options.environment = TerminalEnvironment();
  options.directory = dir.Name();
  options.timeoutMs = 5000;
  const auto start = std::chrono::steady_clock::now();
  PipeResult run = RunWithPipes(options);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("ECode error: 261, Element: 5000"), std::string::npos) << run.err;
  EXPECT_EQ(dir.Read("GRPAUDIT.RPT"), kEarlierReport);
}

struct ScanSignalCase {
  const char* name;
  int signal;
  std::string keys;  // typed, or empty to send the signal with kill
  friend void PrintTo(const ScanSignalCase& c, std::ostream* os) { *os << c.name; }
};

class SignalDuringScanTest : public ::testing::TestWithParam<ScanSignalCase> {};

// The log is a named pipe whose writer stays open, so the scan reads a few
// lines and then waits for more, until the signal ends it: the terminal is
// given back, the earlier report stays, and no file is left behind.
TEST_P(SignalDuringScanTest, EndsCleanly) {
  const ScanSignalCase& c = GetParam();
  RunDirectory dir;
  dir.File("GRPAUDIT.RPT", kEarlierReport);
  const WaitingLog log(dir, CountingLine("alt.test, comp.misc") + CountingLine("alt.binaries.x"));
  ASSERT_TRUE(log.Ready());

  PtyOptions options;
  options.args = {"uucp.log"};
  options.environment = TerminalEnvironment();
  options.directory = dir.Name();
  options.timeoutMs = 10000;
  PtyInput interrupt;
  interrupt.whenScreenShows = "Large logs may take several minutes";
  interrupt.afterMs = 300;
  interrupt.bytes = c.keys;
  interrupt.signal = c.keys.empty() ? c.signal : 0;
  options.inputs = {interrupt};
  PtyResult run = RunInPty(options);

  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.inputsSent, 1);
  EXPECT_EQ(run.termSignal, c.signal);
  EXPECT_TRUE(run.echoAfterExit);
  EXPECT_TRUE(run.canonicalAfterExit);
  const VtermScreen& vt = *run.screen;
  EXPECT_TRUE(vt.CursorVisible());
  EXPECT_EQ(vt.Pen().fg, kDefaultColour);
  EXPECT_EQ(vt.Pen().bg, kDefaultColour);
  EXPECT_EQ(dir.Read("GRPAUDIT.RPT"), kEarlierReport);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"GRPAUDIT.RPT", "MAKEWILD.DAT", "UUCP.LOG"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringScanTest,
                         ::testing::Values(ScanSignalCase{"CtrlC", SIGINT, "\x03"},
                                           ScanSignalCase{"Term", SIGTERM, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// On the full screen the keyboard mode makes a read of the terminal return
// at once with nothing: a log that is that terminal is refused, and the
// earlier report stays, where it used to be replaced by an empty one.
TEST(TerminalAsLogTest, IsRefusedOnTheFullScreen) {
  for (const char* log : {"/dev/tty", "/dev/stdin", "/proc/self/fd/0"}) {
    SCOPED_TRACE(log);
    RunDirectory dir;
    dir.File("GRPAUDIT.RPT", kEarlierReport);
    PtyOptions options;
    options.args = {log};
    options.environment = TerminalEnvironment();
    options.directory = dir.Name();
    options.timeoutMs = 10000;
    PtyInput key;
    key.whenScreenShows = "the screen's own terminal";
    key.bytes = " ";
    options.inputs = {key};
    PtyResult run = RunInPty(options);

    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.inputsSent, 1);
    EXPECT_FALSE(run.screen->Shows("operation is complete"));
    EXPECT_EQ(dir.Read("GRPAUDIT.RPT"), kEarlierReport);
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"GRPAUDIT.RPT", "MAKEWILD.DAT", "UUCP.LOG"}));
  }
}

// Standard input elsewhere leaves the terminal's modes as they were, so a
// log that is the screen's terminal would be read as typed lines, echoed
// over the frame, and become the report. It is refused by whatever name it
// is opened; $1 empty stands for the terminal's own /dev/pts/N.
TEST(TerminalAsLogTest, IsRefusedWhateverStandardInputIs) {
  for (const char* log : {"/dev/tty", "/dev/stdout", "/dev/stderr", "/proc/self/fd/1", ""}) {
    SCOPED_TRACE(*log == '\0' ? "/dev/pts/N" : log);
    RunDirectory dir;
    dir.File("GRPAUDIT.RPT", kEarlierReport);
    PtyOptions options;
    options.program = "/bin/sh";
    options.args = {"-c", "pts=$(tty) && exec \"$0\" \"${1:-$pts}\" </dev/null", GrpauditBinary(),
                    log};
    options.environment = TerminalEnvironment();
    options.directory = dir.Name();
    options.timeoutMs = 15000;
    PtyInput typed;
    typed.whenScreenShows = "Large logs may take";
    typed.afterMs = 200;
    typed.bytes = "* typed do(es) not exist in NEWSGROUPS.DAT\r\x04";
    options.inputs = {typed};
    PtyResult run = RunInPty(options);

    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(run.screen->Shows("the screen's own terminal"));
    EXPECT_EQ(dir.Read("GRPAUDIT.RPT"), kEarlierReport);
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"GRPAUDIT.RPT", "MAKEWILD.DAT", "UUCP.LOG"}));
  }
}

// A shell's loop over logs stops at Ctrl-C: bash waits for its job and goes
// on with the loop unless the job itself died by the signal.
TEST(SignalDuringScanTest, StopsTheShellLoopAroundTheRun) {
  if (!fs::exists("/bin/bash")) GTEST_SKIP() << "no bash";
  RunDirectory dir;
  const WaitingLog log(dir, CountingLine("alt.test"));
  ASSERT_TRUE(log.Ready());
  PtyOptions options;
  options.program = "/bin/bash";
  options.args = {"-c", "for f in 1 2; do \"$0\" uucp.log; echo \"went on after $?\"; done",
                  GrpauditBinary()};
  options.environment = TerminalEnvironment();
  options.directory = dir.Name();
  options.timeoutMs = 10000;
  PtyInput interrupt;
  interrupt.whenScreenShows = "Large logs may take several minutes";
  interrupt.afterMs = 300;
  interrupt.bytes = "\x03";
  options.inputs = {interrupt};
  PtyResult run = RunInPty(options);

  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.inputsSent, 1);
  EXPECT_EQ(run.termSignal, SIGINT);
  EXPECT_EQ(run.output.find("went on"), std::string::npos);
}

// Starts grpaudit in plain mode on `dir`'s UUCP.LOG, its output thrown away.
pid_t StartPlainRun(const RunDirectory& dir) {
  std::vector<std::string> words = {GrpauditBinary(), "UUCP.LOG"};
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
  std::vector<char*> argv, envp;
  for (std::string& word : words) argv.push_back(word.data());
  for (std::string& setting : environment) envp.push_back(setting.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addchdir_np(&actions, dir.Name().c_str());
  for (int fd : {0, 1, 2}) {
    ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  ::posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A thousand runs killed outright at random moments, a few at once, may
// each leave the file they were writing; one more ordinary run leaves
// nothing but the report.
TEST(KilledRunsTest, TheNextRunLeavesNothingButTheReport) {
  RunDirectory dir;
  const auto start = std::chrono::steady_clock::now();
  const pid_t timed = StartPlainRun(dir);
  ASSERT_GT(timed, 0);
  int status = 0;
  ::waitpid(timed, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The kills fall anywhere in a run as long as this one took.
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  // A machine that other work slows or speeds up moves the runs' length:
  // the span follows, shrinking when most runs of a batch ended first and
  // growing when none did, so that the kills keep falling within runs.
  std::mt19937 random(20261225);
  double span = static_cast<double>(runTime.count()) * 5 / 4;

  constexpr int kRuns = 1000, kAtOnce = 4;
  int killed = 0;
  for (int batch = 0; batch < kRuns / kAtOnce; ++batch) {
    pid_t runs[kAtOnce];
    for (pid_t& run : runs) {
      run = StartPlainRun(dir);
      ASSERT_GT(run, 0);
    }
    std::uniform_int_distribution<long> moment(0, static_cast<long>(span));
    for (pid_t run : runs) {
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random) / kAtOnce));
      ::kill(run, SIGKILL);
    }
    int killedNow = 0;
    for (pid_t run : runs) {
      ::waitpid(run, &status, 0);
      if (WIFSIGNALED(status)) ++killedNow;
    }
    killed += killedNow;
    if (killedNow < kAtOnce / 2) span *= 0.8;
    if (killedNow == kAtOnce) span *= 1.1;
  }
  EXPECT_GT(killed, kRuns / 4) << "killed " << killed;

  PtyOptions options;
  options.args = {"UUCP.LOG"};
  options.directory = dir.Name();
  const PipeResult last = RunWithPipes(options);
  EXPECT_EQ(last.exitStatus, 0) << last.err;
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"GRPAUDIT.RPT", "MAKEWILD.DAT", "UUCP.LOG"}));
}

}  // namespace
}  // namespace grpaudit::testing

#include "platform/fatal_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_tree.h"

namespace grpaudit::platform {
namespace {

// Started under nohup: a hangup does not end the run, while the other
// signals still end it.
TEST(FatalSignalsTest, AnIgnoredSignalStaysIgnored) {
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        InstallFatalSignalHandlers();
        ::raise(SIGHUP);
        ::_exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        ::signal(SIGTERM, SIG_DFL);
        InstallFatalSignalHandlers();
        ::raise(SIGTERM);
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

// Every signal whose default action ends the process ends it through the
// handler: the registered file goes, and the run dies by the signal.
TEST(FatalSignalsTest, EverySignalThatWouldEndTheRunRemovesTheFile) {
  std::vector<int> signals = {SIGABRT, SIGALRM,   SIGBUS,   SIGFPE,       SIGHUP,    SIGILL,
                              SIGINT,  SIGIO,     SIGPROF,  SIGQUIT,      SIGSEGV,   SIGSYS,
                              SIGTERM, SIGTRAP,   SIGUSR1,  SIGUSR2,      SIGVTALRM, SIGXCPU,
                              SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
  testing::TempTree tree;
  const std::string file = tree.File("PARTIAL").string();
  for (int s : signals) {
    EXPECT_EXIT(
        {
          InstallFatalSignalHandlers();
          SetPartialFile(file);
          ::raise(s);
          ::_exit(0);
        },
        ::testing::KilledBySignal(s), "")
        << s;
    EXPECT_FALSE(std::filesystem::exists(file)) << s;
    tree.File("PARTIAL");
  }
}

// A closed pipe and a file-size limit are reported where the write fails:
// the signals that come with them end nothing.
TEST(FatalSignalsTest, BrokenPipeAndFileSizeLimitAreIgnored) {
  for (int s : {SIGPIPE, SIGXFSZ}) {
    EXPECT_EXIT(
        {
          InstallFatalSignalHandlers();
          ::raise(s);
          ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << s;
  }
}

// A signal that arrives while a file is made and registered waits until both
// are done, and then finds the file.
TEST(FatalSignalsTest, AHeldSignalComesWhenTheHoldEnds) {
  testing::TempTree tree;
  const std::string file = (tree.Root() / "PARTIAL").string();
  EXPECT_EXIT(
      {
        InstallFatalSignalHandlers();
        {
          FatalSignalsHeld outer;
          {
            FatalSignalsHeld inner;
            ::raise(SIGTERM);
            tree.File("PARTIAL");
          }
          SetPartialFile(file);
        }
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace grpaudit::platform

#include "dos/fatal_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace grpaudit::dos {
namespace {

// Started under nohup: a hangup does not end the run, while the other
// signals still end it with 128 + the signal.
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
      ::testing::ExitedWithCode(128 + SIGTERM), "");
}

}  // namespace
}  // namespace grpaudit::dos

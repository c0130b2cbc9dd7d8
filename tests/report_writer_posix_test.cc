// The report phase's cases that need POSIX permission bits and signals.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fatal_signals.h"
#include "report_fixture.h"

namespace grpaudit {
namespace {

namespace fs = std::filesystem;
using testing::Entries;
using testing::kEarlier;
using ReportTest = testing::ReportTest;

TEST_F(ReportTest, ReplacesAnEarlierReportWithANewFile) {
  // The old text is far longer than the new report, so a file rewritten in place and not cut short
  // would show leftover bytes after the new lines.
  const fs::path report = tree.File("GRPAUDIT.RPT", std::string(5000, 'o'));
  fs::permissions(report, fs::perms::owner_read | fs::perms::owner_write);
  Collect({"alt.test"});
  Write();
  // Nine lines are the six of the heading, the one name, the blank line and the end mark.
  EXPECT_EQ(Lines().size(), 9u);
  EXPECT_EQ(fs::status(report).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Entries(tree.Root()), std::vector<std::string>{"GRPAUDIT.RPT"});
}

// Killed while writing: the signal handler removes the half-written file.
TEST_F(ReportTest, ASignalWhileWritingLeavesNoPartialFile) {
  tree.File("GRPAUDIT.RPT", kEarlier);
  Collect({"alt.test"});
  // The statement runs in a child process, so the fault hook and the signal stay there. Parent and
  // child share just the directory, which is how the checks below see what the child left.
  EXPECT_EXIT(
      {
        platform::InstallFatalSignalHandlers();
        h.platform.fault = [](std::string_view operation, const std::string&) {
          if (operation == "Write") std::raise(SIGTERM);
          return 0;
        };
        Write();
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(Report(), kEarlier);
  EXPECT_EQ(Entries(tree.Root()), std::vector<std::string>{"GRPAUDIT.RPT"});
}

}  // namespace
}  // namespace grpaudit

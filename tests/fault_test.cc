// Faults of the system during a whole run, injected through the platform
// seam: the program, from the argument check to ShutDown, on a real
// directory with a fake clock and a recording display.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.h"
#include "driver/run_end.h"
#include "fakes.h"
#include "log_fixtures.h"
#include "makewild_builder.h"
#include "run_phase.h"
#include "temp_tree.h"

namespace grpaudit {
namespace {

namespace fs = std::filesystem;
using testing::Harness;
using testing::TempTree;
using testing::WorkingDirectory;

const std::string kEarlierReport = "the report of an earlier run\r\n";
const std::string kWriteDown = ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<";
const std::string kFiveSeconds = "Program will terminate in 5 seconds - or strike any key";

bool Names(const std::string& path, const char* name) { return fs::path(path).filename() == name; }

// The log fails after the argument check found it: it is read with a device
// error, or it is gone by the time it is opened. Each ends on the traceback
// screen with the failure's number, and the earlier report stays.
TEST(WholeRunFaultTest, TheLogFailsAfterTheArgumentCheck) {
  enum class Fault { kReadFails, kGoneWhileConfigurationIsRead, kGoneJustBeforeTheOpen };
  const struct {
    const char* name;
    Fault fault;
    const char* traceback;
  } cases[] = {
      {"EIO while the log is read", Fault::kReadFails, "++ TRACEBACK: 57"},
      {"the log removed while MAKEWILD.DAT is read", Fault::kGoneWhileConfigurationIsRead,
       "++ TRACEBACK: 53"},
      {"the log removed just before its open", Fault::kGoneJustBeforeTheOpen, "++ TRACEBACK: 53"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.File("MAKEWILD.DAT", testing::Makewild{}.Bytes());
    const fs::path log = tree.File("UUCP.LOG", testing::CountingLine("alt.test"));
    tree.File("GRPAUDIT.RPT", kEarlierReport);
    WorkingDirectory inTree(tree.Root());

    Harness h;
    bool logOpened = false;
    h.platform.fault = [&](std::string_view operation, const std::string& path) {
      const bool isLog = Names(path, "UUCP.LOG");
      if (operation == "OpenRead" && isLog) {
        logOpened = true;
        if (c.fault == Fault::kGoneJustBeforeTheOpen) fs::remove(log);
      }
      if (operation == "OpenRegular" && Names(path, "MAKEWILD.DAT") &&
          c.fault == Fault::kGoneWhileConfigurationIsRead) {
        fs::remove(log);
      }
      return operation == "Read" && logOpened && c.fault == Fault::kReadFails ? EIO : 0;
    };
    const int status = RunGuarded(h.state, "UUCP.LOG");

    EXPECT_EQ(status, kExitFailure);
    EXPECT_EQ(h.ErrorRow(20), "Problem reading UUCP.LOG");
    EXPECT_EQ(h.ErrorRow(21), c.traceback);
    EXPECT_EQ(h.ErrorRow(22), kWriteDown);
    EXPECT_EQ(h.ErrorRow(23), kFiveSeconds);
    EXPECT_EQ(h.display.bells.size(), 2u);
    EXPECT_EQ(tree.Read("GRPAUDIT.RPT"), kEarlierReport);
    std::vector<std::string> expected{"GRPAUDIT.RPT", "MAKEWILD.DAT"};
    if (c.fault == Fault::kReadFails) expected.push_back("UUCP.LOG");
    EXPECT_EQ(tree.Entries(), expected);
  }
}

}  // namespace
}  // namespace grpaudit

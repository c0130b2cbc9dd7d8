#include "driver/store_setup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dos/memory_pool.h"
#include "fakes.h"
#include "run_phase.h"
#include "store_checks.h"

namespace grpaudit {
namespace {

using testing::Harness;
using testing::RunPhase;

const std::string kPoolFailure = "Unable to use Setmem";

// SetUpStore as the driver runs it: the exit status the run ended with, or
// nullopt when the store is set up.
std::optional<int> SetUpAsTheDriverDoes(Harness& h) {
  return RunPhase(h.state, [&] { SetUpStore(h.state); });
}

bool ScreenShows(const Harness& h, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (h.Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(MemoryPoolTest, SettingAndChanges) {
  struct Case {
    std::optional<std::string> setting;
    std::int32_t size;
    std::int32_t delta, after;
  } cases[] = {
      {std::nullopt, 1064944, -1048576, 16368},
      {"", 1064944, 10, 1064954},  // empty counts as unset
      {"20000", 20000, -20000, 0},
      {"20000", 20000, -20001, 20000},            // below 0: not honoured
      {"2147483647", 2147483647, 1, 2147483647},  // beyond 32 bits: not honoured
      {"2147483648", 2147483647, 0, 2147483647},  // a larger number is the largest pool
      {"99999999999999999999999", 2147483647, -16384, 2147467263},
      {"1e6", 0, 16368, 0},  // unreadable settings honour nothing
      {"-5", 0, 16368, 0},
      {" 20000", 0, 16368, 0},
      {"00000041649", 41649, 0, 41649},  // leading zeros, however many
      {"0000000000000000001064944", 1064944, 0, 1064944},
      {"000", 0, 0, 0},
      {"0002147483648", 2147483647, 0, 2147483647},
  };
  for (const Case& c : cases) {
    testing::FakePlatform platform;
    if (c.setting) platform.environment.emplace_back("GRPAUDIT_MEMORY", *c.setting);
    dos::MemoryPool pool(platform);
    EXPECT_EQ(pool.Size(), c.size) << c.setting.value_or("(unset)");
    EXPECT_EQ(pool.Change(c.delta), c.after) << c.setting.value_or("(unset)");
    EXPECT_EQ(pool.Size(), c.after);
  }
}

TEST(StoreSetUpTest, DefaultPoolGivesTheLargestStore) {
  Harness h;
  EXPECT_EQ(SetUpAsTheDriverDoes(h), std::nullopt);
  EXPECT_EQ(h.state.store.Slot().blockUnits, 65535);
  EXPECT_EQ(h.state.store.Slot().slotCount, 5001);
  EXPECT_TRUE(testing::LayoutHolds(h.state.store));
}

// Every failing set-up ends the run with status 1; ShutDown leaves no store.
TEST(StoreSetUpTest, FailuresEndTheRun) {
  struct Case {
    std::string setting;
    bool poolFails;
    std::int16_t status;
  } cases[] = {
      {"lots", true, 0},        {"-1", true, 0},
      {"16384", false, 6},    // budget 0
      {"16383", false, 7},    // negative budget
      {"20000", false, 7},    // smaller than the descriptor table
      {"1064945", false, 7},  // over 65,535 units
      {"2147483648", false, 7}, {"99999999999999999999999", false, 7},
  };
  for (const Case& c : cases) {
    for (bool fullScreen : {true, false}) {
      SCOPED_TRACE(c.setting + (fullScreen ? " full screen" : " plain"));
      Harness h;
      h.display.fullScreen = fullScreen;
      h.platform.environment.emplace_back("GRPAUDIT_MEMORY", c.setting);
      EXPECT_EQ(SetUpAsTheDriverDoes(h), 1);
      EXPECT_TRUE(testing::BlockBytes(h.state.store).empty());
      if (c.poolFails) {
        // Printed on row 22 from column 30; ShutDown's last line end has
        // scrolled it up one row.
        EXPECT_EQ(h.Row(21, 30, 49), kPoolFailure);
        EXPECT_EQ(h.Row(21, 1, 29), std::string(29, ' '));
        EXPECT_EQ(h.progress.errors, std::vector<std::string>{kPoolFailure});
      } else {
        EXPECT_FALSE(ScreenShows(h, kPoolFailure));
        EXPECT_TRUE(ScreenShows(h, "ECode error: " + std::to_string(c.status) + ", Element: 5000"));
      }
    }
  }
}

}  // namespace
}  // namespace grpaudit

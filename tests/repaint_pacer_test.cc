#include "terminal/repaint_pacer.h"

#include <gtest/gtest.h>

namespace grpaudit {
namespace {

// Drives a pacer as the terminal does: `changes` deferred changes, the clock
// moving by `step` seconds per change; counts the clock readings and the
// repaints.
struct Drive {
  RepaintPacer pacer;
  double clock = 100.0;
  int readings = 0, repaints = 0;

  void Changes(int changes, double step) {
    for (int i = 0; i < changes; ++i) {
      clock += step;
      if (!pacer.Changed()) continue;
      ++readings;
      if (pacer.Due(clock)) {
        ++repaints;
        pacer.Painted(clock);
      }
    }
  }
};

TEST(RepaintPacerTest, AFastScanReadsTheClockSeldom) {
  Drive d;
  d.Changes(1'000'000, 1e-7);  // 10 million changes a second, for 0.1 s
  EXPECT_LT(d.readings, 1'000'000 / RepaintPacer::kMaxStride + 100);
  EXPECT_GE(d.repaints, 2);
  EXPECT_LE(d.repaints, 3);
}

TEST(RepaintPacerTest, ASlowScanReadsTheClockEveryChangeAndRepaintsTwentyTimesASecond) {
  Drive d;
  d.Changes(100, 0.01);  // 100 changes a second, for a second
  EXPECT_EQ(d.readings, 100);
  EXPECT_GE(d.repaints, 19);
  EXPECT_LE(d.repaints, 21);
}

// After a burst the stride is at its widest; once the changes come slowly the
// pacer notices at its next reading, at most kMaxStride changes later, and
// reads the clock at every change from then on.
TEST(RepaintPacerTest, ASlowDownIsNoticedWithinOneStride) {
  Drive d;
  d.Changes(100'000, 0);
  const int before = d.readings;
  d.Changes(RepaintPacer::kMaxStride, 0.01);
  EXPECT_GE(d.readings, before + 1);
  const int afterSlowDown = d.readings;
  d.Changes(10, 0.01);
  EXPECT_EQ(d.readings, afterSlowDown + 10);
}

TEST(RepaintPacerTest, NoRepaintWithinTheIntervalOfTheLastDrawing) {
  RepaintPacer pacer;
  pacer.Painted(10.0);
  ASSERT_TRUE(pacer.Changed());
  EXPECT_FALSE(pacer.Due(10.0 + RepaintPacer::kRepaintInterval / 2));
  while (!pacer.Changed()) {
  }
  EXPECT_TRUE(pacer.Due(10.0 + RepaintPacer::kRepaintInterval));
}

}  // namespace
}  // namespace grpaudit

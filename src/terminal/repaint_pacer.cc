/*
 * Turns each clock reading into a repaint decision and the next sampling stride.
 */
#include "terminal/repaint_pacer.h"

namespace grpaudit {

bool RepaintPacer::Due(double now) {
  if (now - lastReading_ < kReadingInterval) {
    // Doubling from 1 lands exactly on 64, never past it.
    if (stride_ < kMaxStride) stride_ *= 2;
  } else {
    stride_ = 1;
  }
  lastReading_ = now;
  untilReading_ = stride_;
  return now - lastPaint_ >= kRepaintInterval;
}

}  // namespace grpaudit

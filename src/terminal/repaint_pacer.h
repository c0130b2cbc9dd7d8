#pragma once
// Throttles the deferred repaints of the full screen to one per
// kRepaintInterval. The scan changes the screen once per name, millions of
// times a second, and even a cheap clock read per change would cost a good
// part of the scan. So the pacer samples the clock only every `stride`
// changes, with an exponential back-off: the stride doubles (up to
// kMaxStride) while readings come less than kReadingInterval apart, and
// falls back to 1 when they come further apart. A fast scan pays for few
// readings; a slow one is still drawn about 20 times a second, at most
// kMaxStride changes late. Urgent drawing does not pass through the pacer.

namespace grpaudit {

class RepaintPacer {
 public:
  static constexpr double kRepaintInterval = 0.05;  // seconds between deferred repaints
  static constexpr double kReadingInterval = 0.001;
  static constexpr int kMaxStride = 64;

  // A deferred change was made. True when the clock should be read and its
  // reading handed to Due.
  bool Changed() { return --untilReading_ <= 0; }
  // The clock reads `now` (seconds): true when a repaint is due.
  bool Due(double now);
  // The seconds from `now` until a deferred repaint is allowed; 0 or less
  // when it is allowed now.
  double WaitBeforeRepaint(double now) const { return lastPaint_ + kRepaintInterval - now; }
  // The screen was drawn at `now`, deferred or not.
  void Painted(double now) { lastPaint_ = now; }

 private:
  int stride_ = 1;
  int untilReading_ = 1;
  double lastReading_ = 0;
  double lastPaint_ = 0;
};

}  // namespace grpaudit

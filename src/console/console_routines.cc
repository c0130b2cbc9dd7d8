#include "console/console_routines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "console/console.h"
#include "console/display.h"
#include "console/screen_geometry.h"
#include "platform/platform.h"

namespace grpaudit {
namespace {

constexpr std::uint8_t kTopLeft = 201, kTopRight = 187, kBottomLeft = 200, kBottomRight = 188;
constexpr std::uint8_t kSide = 186, kHorizontal = 205, kTeeLeft = 204, kTeeRight = 185;
constexpr std::size_t kLongestMessage = 76;
constexpr int kFirstTitleRow = 2;
// The bell stands for a tone of this length.
constexpr int kToneMilliseconds = 110;

std::string BorderLine(std::uint8_t left, std::uint8_t right) {
  std::string line(1, static_cast<char>(left));
  line.append(kFrameRight - kFrameLeft - 1, static_cast<char>(kHorizontal));
  line.push_back(static_cast<char>(right));
  return line;
}

// floor() of a value well within a long long's range, inline: a call into
// libm would have the program load it at every start for the countdown alone.
double Floor(double x) {
  const double truncated = static_cast<double>(static_cast<long long>(x));
  return truncated > x ? truncated - 1.0 : truncated;
}

// The countdown counts tenths of a second by the time of day: its tick is
// the time of day x 10, rounded, modulo 1000. The time is never negative, so
// a half rounds up, as lround rounds it.
int Tick(double seconds) {
  return static_cast<int>(static_cast<long long>(Floor(seconds * 10.0 + 0.5)) % 1000);
}

// Milliseconds from `seconds` until the tick next changes.
int MillisecondsToNextTick(double seconds) {
  double next = (Floor(seconds * 10.0 - 0.5) + 1.5) / 10.0;
  int ms = static_cast<int>(std::ceil((next - seconds) * 1000.0));
  return ms < 1 ? 1 : ms;
}

}  // namespace

VideoProbe ProbeVideo(const Console& console) {
  VideoProbe probe;
  // A terminal answers like a VGA: colour text memory on a colour display,
  // monochrome text memory otherwise.
  if (console.Screen().Color()) {
    probe.adapterFlags = kColorAdapter | 0x10 | 0x01;
    probe.videoMode = 3;
  } else {
    probe.adapterFlags = 0x20 | 0x02;
    probe.videoMode = 7;
  }
  probe.textColumns = ScreenModel::kColumns;
  probe.egaMemoryKB = 256;
  probe.textRows = static_cast<std::int16_t>(console.Model().Rows());
  return probe;
}

int ScreenRows(const Console& console) {
  const VideoProbe probe = ProbeVideo(console);
  if (probe.textRows < 2 || (probe.adapterFlags & kVgaOnly) != 0) return 24;
  return probe.textRows;
}

ColorPair ApplyColors(Console& console, ColorPair requested) {
  std::int16_t fore = requested.fore;
  std::int16_t back = requested.back;
  if ((ProbeVideo(console).adapterFlags & kColorAdapter) != 0) {
    // Brighter pairs read better on a colour screen.
    if (fore == 31) {
      fore = 30;
    } else if (fore == 15) {
      fore = 14;
    } else if (fore == 7) {
      fore = 11;
    }
    if (back == 0) back = 1;
  } else {
    // Monochrome knows normal, bright, bright blinking and reverse.
    if (fore < 8) {
      fore = 7;
    } else if (fore <= 15) {
      fore = 15;
    } else {
      fore = 31;
    }
    if (back < 7) {
      back = 0;
    } else {
      back = 7;
      fore = 0;
    }
  }
  console.SetColors(fore, back);
  return ColorPair{fore, back};
}

int DrawFrame(Console& console, const FrameTitles& titles) {
  const int rows = ScreenRows(console);
  ApplyColors(console, kFrameColors);
  console.SetScrollRegion(1, rows);
  console.ClearRegion();

  console.MoveTo(1, kFrameLeft);
  console.Print(BorderLine(kTopLeft, kTopRight));
  console.MoveTo(rows, kFrameLeft);
  console.Print(BorderLine(kBottomLeft, kBottomRight));
  const std::string side(1, static_cast<char>(kSide));
  for (int row = 2; row <= rows - 1; ++row) {
    console.MoveTo(row, kFrameLeft);
    console.Print(side);
    console.MoveTo(row, kFrameRight);
    console.Print(side);
  }

  int separatorRow = 0;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (titles[i].empty()) continue;
    const int row = kFirstTitleRow + static_cast<int>(i);
    console.MoveToRow(row);
    CenterMessage(console, titles[i]);
    separatorRow = row + 1;
  }
  if (separatorRow != 0) {
    console.MoveTo(separatorRow, kFrameLeft);
    console.Print(BorderLine(kTeeLeft, kTeeRight));
  }
  return separatorRow;
}

void CenterMessage(Console& console, std::string_view message) {
  message = message.substr(0, kLongestMessage);
  const int column = kCenterColumn - static_cast<int>(message.size() / 2);
  console.MoveTo(console.Model().cursorRow, column);
  console.Print(message);
}

void ClearLines(Console& console, int first, int last) {
  last = std::min(last, ScreenRows(console));
  const std::string blank(kFrameRight - kFrameLeft - 1, ' ');
  for (int row = first; row <= last; ++row) {
    console.MoveTo(row, kInsideLeft);
    console.Print(blank);
  }
}

void CountdownWait(Console& console, platform::Platform& clock, int seconds) {
  int tenths = seconds * 10;
  if (tenths < 1) return;
  Display& display = console.Screen();
  if (!display.FullScreen() || !display.KeyboardAvailable()) return;
  console.Flush();
  bool keySeen = false;
  while (tenths > 0) {
    const int tick = Tick(clock.SecondsSinceMidnight());
    // Sleep until the tenths count changes; once a key is waiting, plain
    // sleeping keeps the poll, which would return at once, from busy-waiting.
    for (double now = clock.SecondsSinceMidnight(); Tick(now) == tick;
         now = clock.SecondsSinceMidnight()) {
      const int ms = MillisecondsToNextTick(now);
      if (keySeen) {
        display.Sleep(ms);
      } else {
        keySeen = display.WaitForKey(ms);
      }
    }
    --tenths;
    if (display.ConsumeKey()) tenths = 0;
    keySeen = false;
  }
}

void Beep(Console& console, int /*frequency*/) {
  // A terminal has one bell, whatever the pitch asked for.
  Display& display = console.Screen();
  if (!display.FullScreen()) return;
  console.Flush();
  display.Bell();
  display.Sleep(kToneMilliseconds);
}

}  // namespace grpaudit

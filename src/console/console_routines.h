#pragma once
// The console routines of the program's screen, on top of the Console's
// model. Each takes what it works on as parameters; none keeps state.

#include <array>
#include <cstdint>
#include <string_view>

#include "console/colors.h"

namespace grpaudit {

namespace platform {
class Platform;
}
class Console;

// What the video adapter probe answers for the display in use.
struct VideoProbe {
  std::int16_t videoMode = 0;
  std::int16_t textColumns = 0;
  std::int16_t textRows = 0;  // the display's row count
  std::int16_t egaMemoryKB = 0;
  std::uint16_t adapterFlags = 0;  // kColorAdapter for a colour display (never kVgaOnly)
};
inline constexpr std::uint16_t kColorAdapter = 0x80;
inline constexpr std::uint16_t kVgaOnly = 0x40;

VideoProbe ProbeVideo(const Console& console);

// The rows the screen is drawn on: the display's, or 24 when it answers
// fewer than 2.
int ScreenRows(const Console& console);

// Maps `requested` for a colour or monochrome display, sets the result and
// returns it.
ColorPair ApplyColors(Console& console, ColorPair requested);

// The titles of the frame, from the top row down; an empty one is left out.
using FrameTitles = std::array<std::string_view, 3>;

// Clears the screen and draws the double-line frame, the non-empty titles on
// rows 2-4 and the separator below the last title shown. Returns the
// separator's row, 0 when there is no title.
int DrawFrame(Console& console, const FrameTitles& titles);

// Prints `message` (cut to 76 characters) centred on the cursor's row.
void CenterMessage(Console& console, std::string_view message);

// Blanks columns 2-78 of rows `first`..`last` (`last` clamped to the screen).
void ClearLines(Console& console, int first, int last);

// Waits `seconds` seconds by `clock`, cut short by a key press, which is
// taken. Returns at once when `seconds` is below 1, in plain mode and when
// there is no keyboard.
void CountdownWait(Console& console, platform::Platform& clock, int seconds);

// A tone of `frequency` Hz for about 0.11 s: the terminal bell. Nothing in
// plain mode.
void Beep(Console& console, int frequency);

}  // namespace grpaudit

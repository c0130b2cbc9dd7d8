#include "console/console_routines.h"

#include <cmath>
#include <cstddef>

#include "dos/platform.h"
#include "console/console.h"
#include "console/display.h"
#include "driver/program_state.h"

namespace grpaudit {
namespace {

constexpr std::uint8_t kTopLeft = 201, kTopRight = 187, kBottomLeft = 200, kBottomRight = 188;
constexpr std::uint8_t kSide = 186, kHorizontal = 205, kTeeLeft = 204, kTeeRight = 185;

std::string BorderLine(std::uint8_t left, std::uint8_t right) {
  std::string line(1, static_cast<char>(left));
  line.append(77, static_cast<char>(kHorizontal));
  line.push_back(static_cast<char>(right));
  return line;
}

// The tenth-of-a-second tick of the countdown: time of day x 10, rounded,
// modulo 1000.
int Tick(double seconds) { return static_cast<int>(std::lround(seconds * 10.0) % 1000); }

// Milliseconds from `seconds` until the tick next changes.
int MillisecondsToNextTick(double seconds) {
  double next = (std::floor(seconds * 10.0 - 0.5) + 1.5) / 10.0;
  int ms = static_cast<int>(std::ceil((next - seconds) * 1000.0));
  return ms < 1 ? 1 : ms;
}

}  // namespace

void ProbeVideo(Console& console, std::int16_t& videoMode, std::int16_t& textColumns,
                std::int16_t& textRows, std::int16_t& egaMemoryKB, std::uint16_t& adapterFlags) {
  const Display& display = console.Screen();
  // A terminal answers like a VGA: colour text memory on a colour display,
  // monochrome text memory otherwise.
  if (display.Colour()) {
    adapterFlags = 0x80 | 0x10 | 0x01;
    videoMode = 3;
  } else {
    adapterFlags = 0x20 | 0x02;
    videoMode = 7;
  }
  textColumns = 80;
  egaMemoryKB = 256;
  textRows = static_cast<std::int16_t>(console.Model().Rows());
}

void ApplyColors(ProgramState& state) {
  std::int16_t videoMode = 0, textColumns = 0, textRows = 0, egaMemoryKB = 0;
  ProbeVideo(state.console, videoMode, textColumns, textRows, egaMemoryKB, state.adapterFlags);
  state.screenRows = textRows;
  if (state.screenRows < 2 || (state.adapterFlags & 0x40) != 0) state.screenRows = 24;

  std::int16_t& fore = state.foreColor;
  std::int16_t& back = state.backColor;
  if ((state.adapterFlags & 0x80) != 0) {
    if (fore == 31) {
      fore = 30;
    } else if (fore == 15) {
      fore = 14;
    } else if (fore == 7) {
      fore = 11;
    }
    if (back == 0) back = 1;
  } else {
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
  state.console.SetColors(fore, back);
}

void DrawFrame(ProgramState& state) {
  Console& console = state.console;
  state.foreColor = 7;
  state.backColor = 0;
  ApplyColors(state);
  console.SetScrollRegion(1, state.screenRows);
  console.ClearRegion();

  console.MoveTo(1, 1);
  console.Print(BorderLine(kTopLeft, kTopRight));
  console.MoveTo(state.screenRows, 1);
  console.Print(BorderLine(kBottomLeft, kBottomRight));
  const std::string side(1, static_cast<char>(kSide));
  for (int row = 2; row <= state.screenRows - 1; ++row) {
    console.MoveTo(row, 1);
    console.Print(side);
    console.MoveTo(row, 79);
    console.Print(side);
  }

  const std::string* titles[] = {&state.title1, &state.title2, &state.title3};
  for (int i = 0; i < 3; ++i) {
    if (titles[i]->empty()) continue;
    state.messageLine = *titles[i];
    console.MoveToRow(2 + i);
    CenterMessage(state);
    state.separatorRow = static_cast<std::int16_t>(3 + i);
  }
  if (state.separatorRow != 0) {
    console.MoveTo(state.separatorRow, 1);
    console.Print(BorderLine(kTeeLeft, kTeeRight));
  }
}

void CenterMessage(ProgramState& state) {
  if (state.messageLine.size() > 76) state.messageLine.resize(76);
  int column = 40 - static_cast<int>(state.messageLine.size() / 2);
  Console& console = state.console;
  console.MoveTo(console.Model().cursorRow, column);
  console.Print(state.messageLine);
}

void ClearLines(ProgramState& state) {
  if (state.screenRows == 0) {
    std::int16_t videoMode = 0, textColumns = 0, egaMemoryKB = 0;
    ProbeVideo(state.console, videoMode, textColumns, state.screenRows, egaMemoryKB,
               state.adapterFlags);
  }
  state.blankLine.assign(77, ' ');
  if (state.screenRows < state.lastRow) state.lastRow = state.screenRows;
  for (int row = state.firstRow; row <= state.lastRow; ++row) {
    state.console.MoveTo(row, 2);
    state.console.Print(state.blankLine);
  }
}

void CountdownWait(ProgramState& state) {
  state.countdownSeconds = static_cast<std::int16_t>(state.countdownSeconds * 10);
  if (state.countdownSeconds < 1) return;
  Display& display = state.console.Screen();
  if (!display.FullScreen() || !display.KeyboardAvailable()) {
    state.countdownSeconds = 0;
    return;
  }
  state.console.Flush();
  dos::Platform& clock = state.platform;
  bool keySeen = false;
  while (state.countdownSeconds > 0) {
    const int tick = Tick(clock.SecondsSinceMidnight());
    // Sleep until the tenths count changes; once a key is waiting, plain
    // sleeping keeps the poll from returning at once over and over.
    for (double now = clock.SecondsSinceMidnight(); Tick(now) == tick;
         now = clock.SecondsSinceMidnight()) {
      int ms = MillisecondsToNextTick(now);
      if (keySeen) {
        display.Sleep(ms);
      } else {
        keySeen = display.WaitForKey(ms);
      }
    }
    --state.countdownSeconds;
    if (display.TakeKey()) state.countdownSeconds = 0;
    keySeen = false;
  }
}

void Beep(ProgramState& state) {
  Display& display = state.console.Screen();
  if (!display.FullScreen()) return;
  state.console.Flush();
  display.Bell();
  display.Sleep(110);  // 2 ticks of the PC clock
}

void WriteVideoText(Console& console, std::string& text, std::int16_t& screenPage,
                    std::int16_t& row, std::int16_t& column) {
  if (static_cast<std::uint16_t>(screenPage) > 3) return;
  if (text.empty()) return;
  ScreenModel& model = console.Model();
  // Cells follow each other as in text memory: past column 80 the text
  // goes on in the next row. Nothing is written outside the page.
  const long cellsPerPage = static_cast<long>(model.Rows()) * ScreenModel::kColumns;
  long cell = (row - 1L) * ScreenModel::kColumns + (column - 1L);
  Cell* const page = &model.At(screenPage, 1, 1);
  for (char c : text) {
    if (cell >= 0 && cell < cellsPerPage) page[cell].character = static_cast<std::uint8_t>(c);
    ++cell;
  }
  if (screenPage == 0) {
    model.Touch();
    console.Changed();
  }
}

}  // namespace grpaudit

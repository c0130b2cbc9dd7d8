#pragma once
// The console routines of the program's screen. All but ProbeVideo and
// WriteVideoText take their inputs from fields of the state record and write
// their results back there.

#include <cstdint>
#include <string>

namespace grpaudit {

class Console;
struct ProgramState;

// Answers the video adapter probe for the display in use: `textRows` is its
// row count; `adapterFlags` has 0x80 for a colour display (never 0x40).
void ProbeVideo(Console& console, std::int16_t& videoMode, std::int16_t& textColumns,
                std::int16_t& textRows, std::int16_t& egaMemoryKB, std::uint16_t& adapterFlags);

// Probes the display, settles `screenRows` (24 when fewer than 2), maps
// `foreColor`/`backColor` for a colour or monochrome display and sets them.
void ApplyColors(ProgramState& state);

// Clears the screen and draws the double-line frame, the non-empty titles on
// rows 2-4 and the separator below the last title shown.
void DrawFrame(ProgramState& state);

// Prints `messageLine` (cut to 76 characters) centred on the cursor's row.
void CenterMessage(ProgramState& state);

// Blanks columns 2-78 of rows `firstRow`..`lastRow` (clamped to screenRows).
void ClearLines(ProgramState& state);

// Waits `countdownSeconds` seconds, cut short by a key press, which is taken.
// Returns at once when the value is below 1 or there is no keyboard.
void CountdownWait(ProgramState& state);

// A tone of `toneFrequency` Hz for about 0.11 s: the terminal bell.
void Beep(ProgramState& state);

// Writes the characters of `text` into page `screenPage` (0-3, else
// nothing) from `row`, `column`, leaving colours and cursor as they are.
void WriteVideoText(Console& console, std::string& text, std::int16_t& screenPage,
                    std::int16_t& row, std::int16_t& column);

}  // namespace grpaudit

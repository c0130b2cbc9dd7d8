/*
 * Draws a phase's line through one helper that places the cursor, sets the colours, prints and
 * flushes; a finished phase is drawn over its own line in other colours.
 */
#include "console/framed_progress.h"

#include "console/colors.h"
#include "console/console.h"
#include "console/console_routines.h"
#include "console/screen_geometry.h"

namespace grpaudit {
namespace {

void Draw(Console& console, const ProgressLine& line, ColorPair colors) {
  console.MoveToRow(line.row);
  ApplyColors(console, colors);
  // CenterMessage takes its row from the cursor, so MoveToRow has to come first; with column 0 and
  // row 5 the text ends up centred on row 5.
  if (line.column == 0) {
    CenterMessage(console, line.text);
  } else {
    console.MoveTo(line.row, line.column);
    console.Print(line.text);
  }
  console.Flush();
}

}  // namespace

void FramedProgress::PhaseStarted(const ProgressLine& line) {
  Draw(console_, line, kRunningColors);
}

void FramedProgress::PhaseDone(const ProgressLine& line) { Draw(console_, line, kDoneColors); }

void FramedProgress::ErrorLine(int row, std::string_view text) {
  console_.MoveTo(row, kInsideLeft);
  CenterMessage(console_, text);
}

void FramedProgress::HelpLine(std::string_view text) { console_.PrintLine(text); }

}  // namespace grpaudit

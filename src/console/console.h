#pragma once
// The console operations the program asks of its platform: cursor moves,
// printing at the cursor, colours, the scrolling region, keyboard, tone. They
// change the screen model and pass the change on to the display.

#include <cstdint>
#include <string_view>

#include "console/display.h"
#include "console/screen_model.h"

namespace grpaudit {

class Console {
 public:
  // The model has the display's rows, at least 2 and at most
  // ScreenModel::kMostRows.
  explicit Console(Display& display);

  ScreenModel& Model() { return model_; }
  const ScreenModel& Model() const { return model_; }
  Display& Screen() { return display_; }
  const Display& Screen() const { return display_; }

  void MoveToRow(int row);  // column unchanged
  void MoveTo(int row, int column);
  // Prints at the cursor in the current colours; the cursor moves on behind
  // the text, to the next line after column 80.
  void Print(std::string_view text);
  // Print, then a line end: column 1 of the next row, scrolling the region up
  // when the cursor was on its last row.
  void PrintLine(std::string_view text);
  // Sets the colours directly: foreground 0-31 (16-31 blink), background 0-7.
  void SetColors(int fore, int back);
  void SetScrollRegion(int top, int bottom);
  // Blanks the scrolling region in the current colours; cursor to its top.
  void ClearRegion();

  // Brings the display up to date at once.
  void Flush();
  // Tells the display that the model changed; it may defer the drawing.
  void Changed() { display_.Show(model_, false); }
  // Draws what changed if its drawing is due (Display::ShowIfDue); gives the
  // seconds until a change not drawn yet falls due, or 0.
  double ShowIfDue() { return display_.ShowIfDue(model_); }

 private:
  void LineFeed();

  Display& display_;
  ScreenModel model_;
};

// The attribute byte of a colour pair.
std::uint8_t AttributeFor(int fore, int back);

}  // namespace grpaudit

#pragma once
// Where the console's screen model is shown: a full-screen terminal, nothing
// at all in plain mode (whose lines go through Progress), or a recorder in
// tests. The console calls these; nothing else talks to the terminal.

namespace grpaudit {

class ScreenModel;

class Display {
 public:
  virtual ~Display() = default;

  // True when the framed screen is drawn; false in plain mode, where there is
  // no frame, spinner, tone or countdown.
  virtual bool FullScreen() const = 0;
  // Text rows of the display.
  virtual int Rows() const = 0;
  // True when the display shows colour (not monochrome).
  virtual bool Color() const = 0;
  // True when a key press can be read (stdin is a terminal).
  virtual bool KeyboardAvailable() const = 0;

  // Brings the display up to date with page 0 of `model`. Unless `now`, it
  // may defer the drawing to keep frequent updates cheap.
  virtual void Show(const ScreenModel& model, bool now) = 0;
  // Draws a deferred change of `model` if its drawing is due, and at once
  // what a resize or a resume needs; never waits. Gives how long the caller
  // may wait for its input before it asks again: the seconds until a change
  // not drawn yet falls due; with nothing to draw, as long as the input
  // takes (a large figure) when a resize or a resume must cut the wait
  // short (its signal wakes the wait, see platform/input_wake.h), or 0 when
  // the caller need not wait for the display at all.
  virtual double ShowIfDue(const ScreenModel& model) {
    Show(model, false);
    return 0;
  }

  // Waits up to `milliseconds` for a key; true when one is waiting. The key
  // is not consumed.
  virtual bool WaitForKey(int milliseconds) = 0;
  // Consumes a waiting key, any key; false when none is waiting. Never
  // blocks.
  virtual bool ConsumeKey() = 0;
  virtual void Sleep(int milliseconds) = 0;
  virtual void Bell() = 0;

  // Last drawing of `model`, then the terminal as it was found, with the
  // cursor where the model has it and visible.
  virtual void Restore(const ScreenModel& model) = 0;
};

}  // namespace grpaudit

#pragma once
// The full screen's drawing, the same on every host: what the terminal was
// last brought to (the model's version and cursor), so that a model it
// already shows is not drawn again, and the pacing of deferred drawing to
// about 20 times a second (RepaintPacer). Each host's twin derives from it
// and supplies what differs: how the cells reach its terminal, how a change
// made behind the display's back (a resize, a resume) is caught up with,
// and the keyboard, the tone and the restore.

#include <cstdint>

#include "console/display.h"
#include "console/screen_model.h"
#include "terminal/repaint_pacer.h"

namespace grpaudit {

class PacedDisplay : public Display {
 public:
  // `idleWait` is what ShowIfDue gives with nothing to draw: a large figure
  // where a resize or a resume wakes the caller's wait, else 0.
  PacedDisplay(int rows, bool color, bool keyboard, double idleWait)
      : rows_(rows), color_(color), keyboard_(keyboard), idleWait_(idleWait) {}

  bool FullScreen() const final { return true; }
  int Rows() const final { return rows_; }
  bool Color() const final { return color_; }
  bool KeyboardAvailable() const final { return keyboard_; }

  void Show(const ScreenModel& model, bool now) final;
  double ShowIfDue(const ScreenModel& model) final;
  // Once: the twin's GiveBack, after a first drawing.
  void Restore(const ScreenModel& model) final;

 protected:
  // Answers what changed behind the display's back (a resize, a resume).
  // True when that drew everything anew, or when nothing may be drawn now.
  virtual bool CatchUp() = 0;
  // Brings the terminal to `model` now: Paint, and what the twin needs
  // around it (its lock, its write).
  virtual void Draw(const ScreenModel& model) = 0;
  // Once, before the first drawing: the keyboard mode.
  virtual void Start() = 0;
  // Puts page 0 of `model` on the terminal, or into what the twin will send
  // it; true when that changes what the terminal shows.
  virtual bool PaintCells(const ScreenModel& model) = 0;
  // The last drawing of `model` and the terminal as it was found.
  virtual void GiveBack(const ScreenModel& model) = 0;

  // PaintCells, after Start the first time, and a note of what it drew.
  void Paint(const ScreenModel& model);
  // The terminal takes nothing: nothing more is drawn.
  void Lose() { gone_ = true; }

  bool Started() const { return started_; }
  bool Finished() const { return finished_; }
  bool Gone() const { return gone_; }
  // The model last handed to Show or ShowIfDue, for a drawing that a
  // resize or a resume asks for; nullptr before and after.
  const ScreenModel* LastModel() const { return model_; }

 private:
  // Whether the terminal shows `model` as it is, cursor and all.
  bool AlreadyShown(const ScreenModel& model) const {
    return started_ && model.Version() == paintedVersion_ && model.cursorRow == paintedRow_ &&
           model.cursorColumn == paintedColumn_;
  }

  const int rows_;
  const bool color_;
  const bool keyboard_;
  const double idleWait_;
  const ScreenModel* model_ = nullptr;
  bool started_ = false;
  bool finished_ = false;
  bool gone_ = false;
  std::uint64_t paintedVersion_ = 0;
  int paintedRow_ = 0, paintedColumn_ = 0;
  RepaintPacer pacer_;
};

}  // namespace grpaudit

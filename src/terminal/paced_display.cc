#include "terminal/paced_display.h"

#include "terminal/display_backend.h"

namespace grpaudit {

void PacedDisplay::Show(const ScreenModel& model, bool now) {
  if (finished_ || gone_) return;
  model_ = &model;
  const bool deferred = !now && started_;
  if (deferred && !pacer_.Changed()) return;
  if (CatchUp()) return;
  if (AlreadyShown(model)) return;
  if (deferred && !pacer_.Due(MonotonicSeconds())) return;
  Draw(model);
}

// With nothing to draw the scan still waits for its log here, never in a
// read, so that a resize or a resume is answered while the log is silent.
double PacedDisplay::ShowIfDue(const ScreenModel& model) {
  if (finished_ || gone_) return 0;
  model_ = &model;
  if (CatchUp()) return idleWait_;
  if (AlreadyShown(model)) return idleWait_;
  if (started_) {
    const double wait = pacer_.WaitBeforeRepaint(MonotonicSeconds());
    if (wait > 0) return wait;
  }
  Draw(model);
  return gone_ ? 0 : idleWait_;
}

void PacedDisplay::Restore(const ScreenModel& model) {
  if (!started_ || finished_) return;
  finished_ = true;
  model_ = nullptr;
  GiveBack(model);
}

void PacedDisplay::Paint(const ScreenModel& model) {
  if (!started_) {
    started_ = true;
    Start();
  }
  const bool changed = PaintCells(model);
  paintedVersion_ = model.Version();
  paintedRow_ = model.cursorRow;
  paintedColumn_ = model.cursorColumn;
  // A repaint that changed nothing on the terminal does not count: the
  // spinner turned a whole round (4 turns) since it was drawn, and its
  // next turn must not wait for another interval.
  if (changed) pacer_.Painted(MonotonicSeconds());
}

}  // namespace grpaudit

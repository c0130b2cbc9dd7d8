#include "terminal/paced_display.h"

#include <gtest/gtest.h>

#include "console/screen_model.h"

namespace grpaudit {
namespace {

constexpr double kIdleWait = 3600;

// A twin that only counts: what the shared drawing asks of it, and what it
// answers, as each test sets it.
class CountingTwin final : public PacedDisplay {
 public:
  CountingTwin() : PacedDisplay(25, true, false, kIdleWait) {}

  bool caughtUp = false;      // CatchUp's answer
  bool paintChanges = true;   // PaintCells' answer
  bool takesNothing = false;  // a drawing finds the terminal gone
  int starts = 0, paints = 0, givenBack = 0;

  bool WaitForKey(int) override { return false; }
  bool ConsumeKey() override { return false; }
  void Sleep(int) override {}
  void Bell() override {}

 private:
  bool CatchUp() override { return caughtUp; }
  void Draw(const ScreenModel& model) override {
    Paint(model);
    if (takesNothing) Lose();
  }
  void Start() override { ++starts; }
  bool PaintCells(const ScreenModel&) override {
    ++paints;
    return paintChanges;
  }
  void GiveBack(const ScreenModel&) override { ++givenBack; }
};

// A change of `model` offered to Show and ShowIfDue: the paints they made,
// and what ShowIfDue gave.
struct Offered {
  int paints;
  double wait;
};
Offered OfferAChange(CountingTwin& twin, ScreenModel& model) {
  const int before = twin.paints;
  model.Touch();
  twin.Show(model, true);
  const double wait = twin.ShowIfDue(model);
  return {twin.paints - before, wait};
}

TEST(PacedDisplayTest, AModelIsDrawnAgainOnlyWhenItOrItsCursorChanged) {
  CountingTwin twin;
  ScreenModel model(25);
  twin.Show(model, true);
  twin.Show(model, true);
  EXPECT_EQ(twin.ShowIfDue(model), kIdleWait);
  EXPECT_EQ(twin.paints, 1);
  model.Touch();
  twin.Show(model, true);
  EXPECT_EQ(twin.paints, 2);
  model.cursorColumn = 5;
  twin.Show(model, true);
  EXPECT_EQ(twin.paints, 3);
  EXPECT_EQ(twin.starts, 1);
}

TEST(PacedDisplayTest, TheTerminalIsGivenBackOnceAfterADrawingAndNotDrawnOnAfter) {
  CountingTwin twin;
  ScreenModel model(25);
  twin.Restore(model);
  EXPECT_EQ(twin.givenBack, 0);  // nothing was drawn: nothing to give back
  twin.Show(model, true);
  twin.Restore(model);
  twin.Restore(model);
  EXPECT_EQ(twin.givenBack, 1);
  const Offered after = OfferAChange(twin, model);
  EXPECT_EQ(after.paints, 0);
  EXPECT_EQ(after.wait, 0);
}

TEST(PacedDisplayTest, ATerminalThatTakesNothingIsDrawnOnNoMore) {
  CountingTwin twin;
  twin.takesNothing = true;
  ScreenModel model(25);
  EXPECT_EQ(twin.ShowIfDue(model), 0);
  EXPECT_EQ(twin.paints, 1);
  const Offered after = OfferAChange(twin, model);
  EXPECT_EQ(after.paints, 0);
  EXPECT_EQ(after.wait, 0);
}

TEST(PacedDisplayTest, CatchingUpTakesThePlaceOfTheDrawing) {
  CountingTwin twin;
  ScreenModel model(25);
  twin.Show(model, true);
  twin.caughtUp = true;
  const Offered after = OfferAChange(twin, model);
  EXPECT_EQ(after.paints, 0);
  EXPECT_EQ(after.wait, kIdleWait);
}

// The spinner back where it was drawn last changes nothing on the terminal;
// its next turn must not wait for another interval.
TEST(PacedDisplayTest, ARepaintThatChangedNothingDoesNotHoldBackTheNext) {
  CountingTwin twin;
  twin.paintChanges = false;
  ScreenModel model(25);
  twin.Show(model, true);
  model.Touch();
  EXPECT_EQ(twin.ShowIfDue(model), kIdleWait);
  EXPECT_EQ(twin.paints, 2);
}

}  // namespace
}  // namespace grpaudit

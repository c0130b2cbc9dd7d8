#pragma once
// Progress on the framed screen: each line drawn at its place on the
// console's model and brought to the display at once.

#include "console/progress.h"

namespace grpaudit {

class Console;

class FramedProgress final : public Progress {
 public:
  explicit FramedProgress(Console& console) : console_(console) {}

  void PhaseStarted(const ProgressLine& line) override;
  void PhaseDone(const ProgressLine& line) override;
  void ErrorLine(int row, std::string_view text) override;
  void HelpLine(std::string_view text) override;

 private:
  Console& console_;
};

}  // namespace grpaudit

#pragma once
// The display of plain mode: it draws nothing, as there is no frame,
// spinner, tone or countdown; the lines go through PlainProgress.

#include "console/display.h"

namespace grpaudit {

class PlainDisplay final : public Display {
 public:
  bool FullScreen() const override { return false; }
  int Rows() const override { return 25; }
  bool Color() const override { return false; }
  bool KeyboardAvailable() const override { return false; }
  void Show(const ScreenModel&, bool) override {}
  bool WaitForKey(int) override { return false; }
  bool ConsumeKey() override { return false; }
  void Sleep(int) override {}
  void Bell() override {}
  void Restore(const ScreenModel&) override {}
};

}  // namespace grpaudit

#pragma once
// Plain mode, for scripts and cron jobs: progress lines on stdout, error
// texts on stderr, no frame, spinner, tone or countdown.

#include <cstdio>

#include "driver/display.h"

namespace grpaudit {

class PlainDisplay final : public Display {
 public:
  PlainDisplay(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

  bool FullScreen() const override { return false; }
  int Rows() const override { return 25; }
  bool Colour() const override { return false; }
  bool KeyboardAvailable() const override { return false; }
  void Show(const ScreenModel&, bool) override {}
  void Announce(std::string_view line) override;
  void Complain(std::string_view line) override;
  bool WaitForKey(int) override { return false; }
  bool TakeKey() override { return false; }
  void Sleep(int) override {}
  void Bell() override {}
  void Restore(const ScreenModel&) override;

 private:
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace grpaudit

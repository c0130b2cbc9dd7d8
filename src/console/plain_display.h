#pragma once
// Plain mode, for scripts and cron jobs: progress lines on stdout, error
// texts on stderr, no frame, spinner, tone or countdown. Every byte is
// written as its CP437 glyph (UTF-8, or an ASCII stand-in outside a UTF-8
// locale), as the full screen would show it, so a path or a log line can
// never put a control sequence on the output.

#include <cstdio>

#include "console/cp437.h"
#include "console/display.h"

namespace grpaudit {

class PlainDisplay final : public Display {
 public:
  PlainDisplay(std::FILE* out, std::FILE* err, GlyphSet glyphs = GlyphSet::kAscii)
      : out_(out), err_(err), glyphs_(glyphs) {}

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
  void WriteLine(std::FILE* stream, std::string_view line) const;

  std::FILE* out_;
  std::FILE* err_;
  GlyphSet glyphs_;
};

}  // namespace grpaudit

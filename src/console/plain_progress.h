#pragma once
// Progress in plain mode, for scripts and cron jobs: each progress line once,
// on `out`, when its phase starts, and the error lines on `err`, each after
// kErrorPrefix. Every byte
// is written as its CP437 glyph (UTF-8, or an ASCII stand-in outside a UTF-8
// locale), as the full screen would show it, so a path or a log line can
// never put a control sequence on the output.

#include <cstdio>
#include <string_view>

#include "console/cp437.h"
#include "console/progress.h"

namespace grpaudit {

inline constexpr std::string_view kErrorPrefix = "grpaudit: ";

class PlainProgress final : public Progress {
 public:
  PlainProgress(std::FILE* out, std::FILE* err, GlyphSet glyphs = GlyphSet::kAscii)
      : out_(out), err_(err), glyphs_(glyphs) {}

  void PhaseStarted(const ProgressLine& line) override;
  void PhaseDone(const ProgressLine&) override {}
  void ErrorLine(int row, std::string_view text) override;
  void HelpLine(std::string_view text) override;

 private:
  void WriteLine(std::FILE* stream, std::string_view line) const;

  std::FILE* out_;
  std::FILE* err_;
  GlyphSet glyphs_;
};

}  // namespace grpaudit

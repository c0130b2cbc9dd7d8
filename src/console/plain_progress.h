#pragma once
// Progress in plain mode, for scripts and cron jobs: each progress line once,
// on `out`, when its phase starts, and the error lines on `err`, each after
// kErrorPrefix. Every byte
// is written as its CP437 glyph (UTF-8, or an ASCII stand-in outside a UTF-8
// locale), as the full screen would show it, so a path or a log line can
// never put a control sequence on the output.
//
// Each line is flushed before the call returns, so it is out before its
// phase starts, in order with the other stream, and kept if the run is
// killed. A stream that fails a write (a reader that has gone, a full disk,
// a closed descriptor) gets no further lines; the job goes on.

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
  // Writes `line` to `stream` unless `failed`, which a failing write sets.
  void WriteLine(std::FILE* stream, bool& failed, std::string_view line) const;

  std::FILE* out_;
  std::FILE* err_;
  bool outFailed_ = false;
  bool errFailed_ = false;
  GlyphSet glyphs_;
};

}  // namespace grpaudit

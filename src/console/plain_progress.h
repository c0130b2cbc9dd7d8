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
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "console/cp437.h"
#include "console/progress.h"

namespace grpaudit {

inline constexpr std::string_view kErrorPrefix = "grpaudit: ";

// Writes a line's text, UTF-8 and ended by '\n', to a stream and flushes it;
// false when that fails.
using TextWriter = std::function<bool(std::FILE* stream, std::string_view text)>;

// The bytes of `text` as they stand, for a pipe, a file or a terminal.
bool WriteBytes(std::FILE* stream, std::string_view text);

class PlainProgress final : public Progress {
 public:
  // `glyphs` is asked once, when a line first holds a byte that is not
  // printable ASCII: the locale that it reads costs some 0.2 ms, and most
  // runs never need it. `write` puts each line on its stream.
  PlainProgress(
      std::FILE* out, std::FILE* err,
      std::function<GlyphSet()> glyphs = [] { return GlyphSet::kAscii; },
      TextWriter write = WriteBytes)
      : out_(out), err_(err), glyphSource_(std::move(glyphs)), write_(std::move(write)) {}

  void PhaseStarted(const ProgressLine& line) override;
  void PhaseDone(const ProgressLine&) override {}
  void ErrorLine(int row, std::string_view text) override;
  void HelpLine(std::string_view text) override;

 private:
  // Writes `line` to `stream` unless `failed`, which a failing write sets.
  void WriteLine(std::FILE* stream, bool& failed, std::string_view line);

  std::FILE* out_;
  std::FILE* err_;
  bool outFailed_ = false;
  bool errFailed_ = false;
  std::function<GlyphSet()> glyphSource_;
  std::optional<GlyphSet> glyphs_;
  TextWriter write_;
};

}  // namespace grpaudit

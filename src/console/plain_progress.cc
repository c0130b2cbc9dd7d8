#include "console/plain_progress.h"

#include <string>

namespace grpaudit {

bool WriteBytes(std::FILE* stream, std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written;
}

void PlainProgress::WriteLine(std::FILE* stream, bool& failed, std::string_view line) {
  if (failed) return;
  std::string text(line);
  if (!PrintableAscii(line)) {
    if (!glyphs_) glyphs_ = glyphSource_();
    text = GlyphText(line, *glyphs_);
  }
  text.push_back('\n');
  failed = !write_(stream, text);
}

void PlainProgress::PhaseStarted(const ProgressLine& line) {
  // Blanks that only pad a line on the screen mean nothing in a log.
  std::string_view text = line.text;
  text = text.substr(0, text.find_last_not_of(' ') + 1);
  WriteLine(out_, outFailed_, text);
}

void PlainProgress::ErrorLine(int, std::string_view text) {
  // In a cron mail or a script's log, the line says where it came from.
  WriteLine(err_, errFailed_, std::string(kErrorPrefix) + std::string(text));
}

void PlainProgress::HelpLine(std::string_view text) { WriteLine(out_, outFailed_, text); }

}  // namespace grpaudit

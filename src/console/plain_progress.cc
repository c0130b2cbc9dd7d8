#include "console/plain_progress.h"

#include <string>

namespace grpaudit {

void PlainProgress::WriteLine(std::FILE* stream, std::string_view line) const {
  std::string text = GlyphText(line, glyphs_);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

void PlainProgress::PhaseStarted(const ProgressLine& line) {
  // Blanks that only pad a line on the screen mean nothing in a log.
  std::string_view text = line.text;
  text = text.substr(0, text.find_last_not_of(' ') + 1);
  WriteLine(out_, text);
}

void PlainProgress::ErrorLine(int, std::string_view text) {
  // In a cron mail or a script's log, the line says where it came from.
  WriteLine(err_, std::string(kErrorPrefix) + std::string(text));
}

void PlainProgress::HelpLine(std::string_view text) { WriteLine(out_, text); }

}  // namespace grpaudit

/*
 * Turns a line into glyph text, adds the newline and flushes after each write, so a control byte
 * inside the line never reaches the stream raw.
 */
#include "console/plain_display.h"

#include <string>

namespace grpaudit {

void PlainDisplay::WriteLine(std::FILE* stream, std::string_view line) const {
  std::string text = GlyphText(line, glyphs_);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

void PlainDisplay::Announce(std::string_view line) { WriteLine(out_, line); }

void PlainDisplay::Complain(std::string_view line) { WriteLine(err_, line); }

void PlainDisplay::Restore(const ScreenModel&) {
  std::fflush(out_);
  std::fflush(err_);
}

}  // namespace grpaudit

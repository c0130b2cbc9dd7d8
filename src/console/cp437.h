#pragma once
// How a byte of the program's text (code page 437) looks outside the PC: the
// glyph of each of the 256 codes, control codes included, so that no byte of
// a path or a log ever reaches a terminal or a pipe as a control sequence.

#include <cstdint>
#include <string>
#include <string_view>

namespace grpaudit {

enum class GlyphSet {
  kUnicode,  // the CP437 glyph, encoded as UTF-8
  kAscii,    // a printable ASCII stand-in, for a locale that is not UTF-8
};

// The Unicode glyph of a CP437 byte: 0x00 a blank, 0x01-0x1F the PC's
// symbols (U+263A ... U+25BC), 0x7F U+2302, 0x80-0xFF as glibc's CP437.
char32_t Cp437Glyph(std::uint8_t byte);

// A printable ASCII character (0x20-0x7E) that stands in for the byte.
char Cp437Ascii(std::uint8_t byte);

// Appends the glyph of `byte` in `glyphs`.
void AppendGlyph(std::string& out, std::uint8_t byte, GlyphSet glyphs);

// The glyphs of every byte of `text`.
std::string GlyphText(std::string_view text, GlyphSet glyphs);

// True when every byte of `text` is printable ASCII (0x20-0x7E), which both
// glyph sets show as itself.
bool PrintableAscii(std::string_view text);

}  // namespace grpaudit

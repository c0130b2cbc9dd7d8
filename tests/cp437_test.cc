#include "console/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

namespace grpaudit {
namespace {

// glibc's own CP437 decoder, for the upper half.
char32_t IconvGlyph(std::uint8_t byte) {
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  // A converter that cannot be opened gives 0, which is no printable glyph, so the comparison
  // fails instead of passing unchecked.
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[4] = {};
  char* inPtr = in;
  char* outPtr = reinterpret_cast<char*>(out);
  std::size_t inLeft = 1, outLeft = sizeof out;
  std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) return 0;
  // The top byte is made unsigned before the shift, which could otherwise reach an int's sign bit.
  return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
}

TEST(Cp437Test, UpperHalfIsGlibcCp437) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    EXPECT_EQ(Cp437Glyph(static_cast<std::uint8_t>(b)), IconvGlyph(static_cast<std::uint8_t>(b)))
        << std::hex << b;
  }
}

TEST(Cp437Test, ControlCodesAreThePcSymbols) {
  EXPECT_EQ(Cp437Glyph(0x00), U' ');
  EXPECT_EQ(Cp437Glyph(0x01), U'☺');
  EXPECT_EQ(Cp437Glyph(0x07), U'•');
  EXPECT_EQ(Cp437Glyph(0x0A), U'◙');
  EXPECT_EQ(Cp437Glyph(0x1B), U'←');
  EXPECT_EQ(Cp437Glyph(0x1F), U'▼');
  EXPECT_EQ(Cp437Glyph(0x7F), U'⌂');
  EXPECT_EQ(Cp437Glyph('A'), U'A');
}

// Whatever the byte, the output is printable: no C0 or C1 control, no
// DEL, and only well-formed UTF-8 or plain ASCII.
TEST(Cp437Test, EveryByteBecomesPrintableText) {
  for (int b = 0; b <= 0xFF; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const char32_t glyph = Cp437Glyph(byte);
    EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F && !(glyph >= 0x80 && glyph < 0xA0)) << b;

    std::string unicode;
    AppendGlyph(unicode, byte, GlyphSet::kUnicode);
    std::u32string decoded;
    for (std::size_t i = 0; i < unicode.size();) {
      const auto lead = static_cast<unsigned char>(unicode[i]);
      const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
      // The lead byte gives its low bits and each further byte six more: E2 98 BA goes from 2 to
      // 0x98 to 0x263A, the glyph of byte 0x01.
      char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
      for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(unicode[i + k]);
        // In a sequence cut short the string's closing NUL fails this check, and ASSERT leaves
        // before anything beyond it is read.
        ASSERT_EQ(next & 0xC0, 0x80) << b;
        c = (c << 6) | (next & 0x3F);
      }
      decoded.push_back(c);
      i += length;
    }
    EXPECT_EQ(decoded, std::u32string(1, glyph)) << b;

    const char ascii = Cp437Ascii(byte);
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << b;
  }
}

TEST(Cp437Test, AsciiStandInsKeepTheFrameShape) {
  EXPECT_EQ(GlyphText("\xC9\xCD\xBB\xBA\xC8\xBC\xCC\xB9", GlyphSet::kAscii), "+=+|++++");
  // The escape byte turns into a visible character, so the sequence in the name stays plain text.
  EXPECT_EQ(GlyphText("Reading \x1B[2J.LOG", GlyphSet::kAscii), "Reading <[2J.LOG");
  EXPECT_EQ(GlyphText("Reading \x1B[2J.LOG", GlyphSet::kUnicode), "Reading ←[2J.LOG");
}

}  // namespace
}  // namespace grpaudit

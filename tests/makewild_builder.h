#pragma once
// Builds MAKEWILD.DAT files in the version 3 and version 4 layouts: a length
// byte and text for the version and board name, two little-endian words for
// the maxima, zero bytes elsewhere. Fields that lie beyond `size` are left
// out, as in a short file.

#include <cstddef>
#include <cstdint>
#include <string>

namespace grpaudit::testing {

struct Makewild {
  int layout = 4;  // which offsets: 3 or 4
  std::string version = "4.10";
  int versionLength = -1;  // the length byte; -1: the text's length
  std::string boardName = "Example Board";
  int boardNameLength = -1;
  int maxFileAreas = 250;
  int maxConferences = 120;
  std::size_t size = 1280;

  std::string Bytes() const {
    std::string bytes(1280, '\0');
    Counted(bytes, 0, version, versionLength);
    Counted(bytes, layout == 3 ? 64 : 99, boardName, boardNameLength);
    Word(bytes, layout == 3 ? 801 : 1105, maxFileAreas);
    Word(bytes, layout == 3 ? 803 : 1107, maxConferences);
    bytes.resize(size);
    return bytes;
  }

 private:
  static void Counted(std::string& bytes, std::size_t offset, const std::string& text, int length) {
    bytes[offset] = static_cast<char>(length < 0 ? text.size() : static_cast<std::size_t>(length));
    bytes.replace(offset + 1, text.size(), text);
  }
  static void Word(std::string& bytes, std::size_t offset, int value) {
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
  }
};

}  // namespace grpaudit::testing

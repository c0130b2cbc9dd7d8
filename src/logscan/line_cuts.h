#pragma once
// The names of the counting lines of a block, cut and hashed ahead of the
// reading, by the thread that read the block, so that the reading's own
// thread only looks them up.
//
// A line is cut when it begins in the block after a CR that surely ends the
// line before (its byte before is not an LF), holds no NUL or Ctrl-Z before
// its first marker, that marker begins at its fifth character or later, and
// every name of its list can be stored. The reader takes a cut only where
// it finds the same line start and the same marker itself: the list text is
// then the same bytes, and so are its names. The line's start also tells
// where the last CR before its marker is.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace grpaudit {

// The hash under which the collection looks a name up. Called from the
// reading threads: it must not change anything.
using NameHash = std::function<std::uint32_t(std::string_view)>;

// A name: where it lies in the block, and its hash.
struct CutName {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  std::uint32_t hash = 0;
};

// A line: where it begins and where its first marker begins, and its names
// (`count` of them from `first`).
struct CutLine {
  std::uint32_t start = 0;
  std::uint32_t marker = 0;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

struct LineCuts {
  std::vector<CutLine> lines;  // by their place in the block
  std::vector<CutName> names;
};

// Cuts the lines of block `data` of `size` bytes (kSearchSlack bytes of
// room after them) into `cuts`, as far as kMostCutNames names.
inline constexpr std::size_t kMostCutNames = 8192;
void CutLines(const char* data, std::size_t size, const NameHash& hash, LineCuts& cuts);

}  // namespace grpaudit

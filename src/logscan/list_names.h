#pragma once
// Cutting list text into names: at commas, with blanks (and only blanks)
// trimmed from both ends, and empty pieces skipped. Every caller cuts names
// with this one class. Commas are found 64 bytes at a time: most names are
// shorter, so a search per name would cost more in starting than in
// searching. The text must be followed by 64 bytes that may be read.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "logscan/block_search.h"

namespace grpaudit {

class ListNames {
 public:
  // With `listEnds` the text ends the list, and so its last name; without,
  // the text after its last comma may be the start of a name (Rest).
  ListNames(std::string_view text, bool listEnds) : text_(text), listEnds_(listEnds) {}

  // The next name, or false at the end of the text, and ever after.
  [[gnu::always_inline]] bool Next(std::string_view& name) {
    const char* data = text_.data();
    const std::size_t size = text_.size();
    // Names are mostly apart by a comma and a blank: look at those first,
    // and search only past more.
    std::size_t at = next_;
    const auto between = [&] { return at < size && (data[at] == ' ' || data[at] == ','); };
    if (between() && (++at, between()) && (++at, between())) {
      at = FindNeither(data, at, size, ' ', ',');
    }
    next_ = at;
    if (at == size) return false;
    const std::size_t comma = NextComma(at);
    if (comma == size && !listEnds_) return false;
    std::size_t last = comma;
    while (data[last - 1] == ' ') --last;
    name = std::string_view(data + at, last - at);
    next_ = comma < size ? comma + 1 : size;
    return true;
  }

  // Once Next gave false: the start of a name that the text does not end,
  // its leading blanks trimmed; empty when there is none.
  std::string_view Rest() const { return text_.substr(next_); }

 private:
  // The first comma at or after `from`, or the text's size.
  std::size_t NextComma(std::size_t from) {
    for (;;) {
      if (from >= base_ && from - base_ < 64) {
        const std::uint64_t ahead = mask_ & (~std::uint64_t{0} << (from - base_));
        if (ahead != 0) return base_ + static_cast<std::size_t>(std::countr_zero(ahead));
        from = base_ + 64;
      }
      if (from >= text_.size()) return text_.size();
      base_ = from;
      mask_ = MatchMask64(text_.data() + base_, text_.size() - base_, ',');
    }
  }

  std::string_view text_;
  bool listEnds_;
  std::size_t next_ = 0;
  std::size_t base_ = SIZE_MAX / 2;  // mask_ holds the commas of the 64 bytes from here
  std::uint64_t mask_ = 0;
};

}  // namespace grpaudit

#pragma once
// Cutting the whole names at the front of the list text of a line that
// counts: at commas, with blanks (and only blanks) trimmed from both ends,
// and empty pieces skipped. Commas are found 64 bytes at a time: most names
// are shorter, so a search per name would cost more in starting than in
// searching.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "logscan/block_search.h"
#include "store/string_store.h"

namespace grpaudit {

class WholeNames {
 public:
  // With `listEnds` the text ends the list, and so its last name.
  WholeNames(std::string_view text, bool listEnds) : text_(text), listEnds_(listEnds) {}

  // The next name, `length` characters from `first`. False at a name that
  // the text may not end, at one too long to store (kLongestElement), or at
  // the end, and ever after; Rest() then gives where the rest begins.
  bool Next(std::size_t& first, std::size_t& length) {
    if (stopped_) return false;
    const char* data = text_.data();
    const std::size_t size = text_.size();
    // Names are mostly apart by a comma and a blank: look at those first,
    // and search only past more.
    std::size_t at = next_;
    const auto between = [&] { return at < size && (data[at] == ' ' || data[at] == ','); };
    if (between() && (++at, between()) && (++at, between()))
      at = FindNeither(data, at, size, ' ', ',');
    const std::size_t comma = NextComma(at);
    if (comma == size && (!listEnds_ || at == size)) return Stop(at == size);
    std::size_t last = comma;
    while (data[last - 1] == ' ') --last;
    if (last - at > kLongestElement) return Stop(false);
    first = at;
    length = last - at;
    next_ = comma < size ? comma + 1 : size;
    return true;
  }

  // Where the text not cut into names begins.
  std::size_t Rest() const { return next_; }
  // Whether Next stopped at the end: only blanks and commas are left.
  bool Done() const { return done_; }

 private:
  bool Stop(bool done) {
    stopped_ = true;
    done_ = done;
    return false;
  }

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
  bool stopped_ = false;
  bool done_ = false;
  std::size_t base_ = SIZE_MAX / 2;  // mask_ holds the commas of the 64 bytes from here
  std::uint64_t mask_ = 0;
};

}  // namespace grpaudit

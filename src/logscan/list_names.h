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

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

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
    // and look on byte by byte only past more.
    std::size_t at = next_;
    const auto between = [&] { return at < size && (data[at] == ' ' || data[at] == ','); };
    if (between() && (++at, between()) && (++at, between())) {
      do ++at;
      while (between());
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
      mask_ = CommasAt(text_.data() + base_);
      const std::size_t left = text_.size() - base_;
      if (left < 64) mask_ &= (std::uint64_t{1} << left) - 1;
    }
  }

  // Bit i set where at[i] is a comma, for the 64 bytes from `at`. Inline,
  // since it runs every few names.
  static std::uint64_t CommasAt(const char* at) {
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i comma = _mm_set1_epi8(',');
    const auto hits = [&](int i) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
      return std::uint64_t{
          static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma)))};
    };
    return hits(0) | hits(1) << 16 | hits(2) << 32 | hits(3) << 48;
#else
    std::uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= std::uint64_t{at[i] == ','} << i;
    return mask;
#endif
  }

  std::string_view text_;
  bool listEnds_;
  std::size_t next_ = 0;
  std::size_t base_ = SIZE_MAX / 2;  // mask_ holds the commas of the 64 bytes from here
  std::uint64_t mask_ = 0;
};

}  // namespace grpaudit

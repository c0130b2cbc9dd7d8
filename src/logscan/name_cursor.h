#pragma once
// Cutting list text into names: at commas, with blanks (and only blanks)
// trimmed from both ends, and empty pieces skipped. Every caller cuts names
// with this one class. The commas and blanks of 32 bytes at a time give a
// name by a few bit steps: most names are shorter, so a search for their
// ends would cost more in starting than in searching. The text must be
// followed by 64 bytes that may be read.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace grpaudit {

class NameCursor {
 public:
  // With `listEnds` the text ends the list, and so its last name; without,
  // the text after its last comma may be the start of a name (Rest).
  NameCursor(std::string_view text, bool listEnds) : text_(text), listEnds_(listEnds) {}

  // The next name, or false at the end of the text, and ever after.
  [[gnu::always_inline]] bool Next(std::string_view& name) {
    const char* data = text_.data();
    const std::size_t size = text_.size();
    const std::size_t from = next_;
    if (from >= size) return false;
    // Most names, and the comma and blank before them, lie within the 32
    // bytes from here: their blanks and commas give the name's start and
    // its comma by a bit step each. Bit i stands for data[from + i], which
    // past the text's end may be anything.
    const Bits32 bits = Look32(data + from);
    if (bits.separators == 0xFFFFFFFF) return NextSlowly(name);
    const std::size_t start = from + static_cast<std::size_t>(std::countr_zero(~bits.separators));
    if (start >= size) {  // nothing but blanks and commas
      next_ = size;
      return false;
    }
    const std::uint32_t ahead = bits.commas >> (start - from);
    if (ahead == 0 && size - from > 32) return NextSlowly(name);  // a long name
    std::size_t comma =
        ahead != 0 ? start + static_cast<std::size_t>(std::countr_zero(ahead)) : size;
    if (comma >= size) {
      if (!listEnds_) {
        next_ = start;
        return false;
      }
      comma = size;
    }
    return Cut(start, comma, name);
  }

  // Hands `handle` every name of a text that ends the list, as Next would
  // give them, the text's commas found 64 bytes at a time and the pieces
  // between them trimmed byte by byte: a line's names cost less so than
  // one at a time. Next gives false after.
  template <typename Handle>
  [[gnu::always_inline]] void ForEach(Handle&& handle) {
    const char* data = text_.data();
    const std::size_t size = text_.size();
    std::size_t begin = next_;  // where the piece in hand begins
    // The text's end stands for one more comma, so that the last piece
    // goes the way of the others.
    for (std::size_t base = begin;; base += 64) {
      const std::size_t left = size - base;
      std::uint64_t commas = CommasAt(data + base);
      if (left < 64)
        commas = (commas & ((std::uint64_t{1} << left) - 1)) | std::uint64_t{1} << left;
      if (((commas & commas >> 1) | (commas & commas >> 2)) != 0) {
        // Commas close together, as a hostile line may hold for a
        // megabyte: Next passes a run of them 32 bytes a step.
        next_ = begin;
        std::string_view name;
        while (Next(name)) handle(name);
        return;
      }
      for (; commas != 0; commas &= commas - 1) {
        const std::size_t comma = base + static_cast<std::size_t>(std::countr_zero(commas));
        Piece(data, begin, comma, handle);
        begin = comma + 1;
      }
      if (left < 64) break;
    }
    next_ = size;
  }

  // Once Next gave false: the start of a name that the text does not end,
  // its leading blanks trimmed; empty when there is none.
  std::string_view Rest() const { return text_.substr(next_); }

 private:
  // Next the plain way, for a name that the bytes Next looks at do not hold.
  bool NextSlowly(std::string_view& name) {
    const char* data = text_.data();
    const std::size_t size = text_.size();
    std::size_t at = next_;
    // Blanks and commas 32 bytes a step: a hostile line may hold nothing
    // else for a gigabyte.
    for (; at < size; at += 32) {
      const std::uint32_t separators = Look32(data + at).separators;
      if (separators != 0xFFFFFFFF) {
        at += static_cast<std::size_t>(std::countr_zero(~separators));
        break;
      }
    }
    if (at > size) at = size;
    next_ = at;
    if (at == size) return false;
    const void* found = std::memchr(data + at, ',', size - at);
    const std::size_t comma =
        found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
    if (comma == size && !listEnds_) return false;
    return Cut(at, comma, name);
  }

  // The name from `start` (not a blank) up to the comma at `comma`, or to
  // the text's end, without its trailing blanks; the cursor moves past it.
  [[gnu::always_inline]] bool Cut(std::size_t start, std::size_t comma, std::string_view& name) {
    const char* data = text_.data();
    std::size_t last = comma;
    while (data[last - 1] == ' ') --last;
    name = std::string_view(data + start, last - start);
    next_ = comma < text_.size() ? comma + 1 : text_.size();
    return true;
  }

  // The name of the piece [begin, end), trimmed of blanks, if any. Reads
  // data[end]: a comma, or the first byte after the text.
  template <typename Handle>
  [[gnu::always_inline]] static void Piece(const char* data, std::size_t begin, std::size_t end,
                                           Handle& handle) {
    // Mostly one blank after the comma, or none.
    if (data[begin] == ' ') {
      do ++begin;
      while (begin < end && data[begin] == ' ');
    }
    if (begin >= end) return;
    while (data[end - 1] == ' ') --end;  // data[begin] is no blank
    handle(std::string_view(data + begin, end - begin));
  }

  // Bit i set where at[i] is a comma, for the 64 bytes from `at`.
  static std::uint64_t CommasAt(const char* at) {
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i comma = _mm_set1_epi8(',');
    const auto bits = [&](int i) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
      return std::uint64_t{
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma)))};
    };
    return bits(0) | bits(1) << 16 | bits(2) << 32 | bits(3) << 48;
#else
    std::uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) bits |= std::uint64_t{at[i] == ','} << i;
    return bits;
#endif
  }

  // Bit i set where at[i] is a comma, or a blank or a comma, for the 32
  // bytes from `at`.
  struct Bits32 {
    std::uint32_t commas;
    std::uint32_t separators;
  };
  static Bits32 Look32(const char* at) {
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
    const __m128i lowCommas = _mm_cmpeq_epi8(low, comma);
    const __m128i highCommas = _mm_cmpeq_epi8(high, comma);
    const auto bits = [](__m128i low16, __m128i high16) {
      return static_cast<std::uint32_t>(_mm_movemask_epi8(low16)) |
             static_cast<std::uint32_t>(_mm_movemask_epi8(high16)) << 16;
    };
    return {bits(lowCommas, highCommas),
            bits(_mm_or_si128(lowCommas, _mm_cmpeq_epi8(low, blank)),
                 _mm_or_si128(highCommas, _mm_cmpeq_epi8(high, blank)))};
#else
    Bits32 bits{0, 0};
    for (int i = 0; i < 32; ++i) {
      bits.commas |= std::uint32_t{at[i] == ','} << i;
      bits.separators |= std::uint32_t{at[i] == ',' || at[i] == ' '} << i;
    }
    return bits;
#endif
  }

  std::string_view text_;
  bool listEnds_;
  std::size_t next_ = 0;
};

}  // namespace grpaudit

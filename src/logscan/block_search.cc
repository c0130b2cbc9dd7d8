#include "logscan/block_search.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define GRPAUDIT_HAVE_SSE2 1
#endif

namespace grpaudit {
namespace {

constexpr char kNul = 0;
constexpr char kCtrlZ = 0x1A;

#ifdef GRPAUDIT_HAVE_SSE2
__m128i Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
__m128i Same(__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); }
unsigned Mask(__m128i hits) { return static_cast<unsigned>(_mm_movemask_epi8(hits)); }

// The first hit of a 32-byte step, `to` beyond it.
std::size_t FirstOf(std::size_t at, unsigned low, unsigned high, std::size_t to) {
  const unsigned both = low | high << 16;
  return std::min(to, at + static_cast<std::size_t>(std::countr_zero(both)));
}
#endif

}  // namespace

std::size_t FindEvent(const char* data, std::size_t from, std::size_t to, bool crs,
                      const BytePair& pair) {
  // Without CRs the NUL test stands in for the CR test.
  const char cr = crs ? '\r' : kNul;
  std::size_t i = from;
#ifdef GRPAUDIT_HAVE_SSE2
  const auto hits = [&](const char* at) {
    const __m128i bytes = Load(at);
    const __m128i single =
        _mm_or_si128(_mm_or_si128(Same(bytes, kNul), Same(bytes, kCtrlZ)), Same(bytes, cr));
    const __m128i paired = _mm_and_si128(Same(Load(at + pair.firstOffset), pair.first),
                                         Same(Load(at + pair.secondOffset), pair.second));
    return Mask(_mm_or_si128(single, paired));
  };
  for (; i < to; i += 32) {
    const unsigned low = hits(data + i), high = hits(data + i + 16);
    if ((low | high) != 0) return FirstOf(i, low, high, to);
  }
  return to;
#else
  for (; i < to; ++i) {
    const char c = data[i];
    if (c == kNul || c == kCtrlZ || c == cr ||
        (data[i + pair.firstOffset] == pair.first && data[i + pair.secondOffset] == pair.second)) {
      return i;
    }
  }
  return to;
#endif
}

std::size_t FindEither(const char* data, std::size_t from, std::size_t to, char a, char b) {
  std::size_t i = from;
#ifdef GRPAUDIT_HAVE_SSE2
  const auto hits = [&](const char* at) {
    const __m128i bytes = Load(at);
    return Mask(_mm_or_si128(Same(bytes, a), Same(bytes, b)));
  };
  for (; i < to; i += 32) {
    const unsigned low = hits(data + i), high = hits(data + i + 16);
    if ((low | high) != 0) return FirstOf(i, low, high, to);
  }
  return to;
#else
  for (; i < to; ++i) {
    if (data[i] == a || data[i] == b) return i;
  }
  return to;
#endif
}

std::size_t FindNotNul(const char* data, std::size_t from, std::size_t to) {
  std::size_t i = from;
#ifdef GRPAUDIT_HAVE_SSE2
  const auto hits = [&](const char* at) { return ~Mask(Same(Load(at), kNul)) & 0xFFFFu; };
  for (; i < to; i += 32) {
    const unsigned low = hits(data + i), high = hits(data + i + 16);
    if ((low | high) != 0) return FirstOf(i, low, high, to);
  }
  return to;
#else
  for (; i < to; ++i) {
    if (data[i] != kNul) return i;
  }
  return to;
#endif
}

std::size_t FindLast(const char* data, std::size_t from, std::size_t to, char c) {
  std::size_t i = to;
#ifdef GRPAUDIT_HAVE_SSE2
  // Backwards 16 at a time, never reading before `from`.
  for (; i >= from + 16; i -= 16) {
    const unsigned hits = Mask(Same(Load(data + i - 16), c));
    if (hits != 0) return i - 16 + static_cast<std::size_t>(std::bit_width(hits)) - 1;
  }
#endif
  while (i > from) {
    if (data[--i] == c) return i;
  }
  return to;
}

}  // namespace grpaudit

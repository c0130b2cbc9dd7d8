#include "logscan/block_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define GRPAUDIT_HAVE_SSE2 1
#endif
// AVX2 is chosen at run time, where the compiler can build a function for it
// alone.
#if defined(GRPAUDIT_HAVE_SSE2) && defined(__GNUC__) && defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define GRPAUDIT_HAVE_AVX2 1
// glibc asks the processor once as it starts, and keeps the answers. clang
// takes no C _Bool in C++, which the header uses.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define GRPAUDIT_HAVE_CPU_FEATURES 1
#endif
#endif

namespace grpaudit {
namespace {

std::size_t FindAnyOrPairBytewise(const char* data, std::size_t i, std::size_t to,
                                  const AnyOrPair& wanted) {
  const BytePair& pair = wanted.pair;
  for (; i < to; ++i) {
    const char c = data[i];
    if (c == wanted.any[0] || c == wanted.any[1] || c == wanted.any[2] ||
        (data[i + pair.firstOffset] == pair.first && data[i + pair.secondOffset] == pair.second)) {
      return i;
    }
  }
  return to;
}

template <bool kAmong>
std::size_t FindOfTwoBytewise(const char* data, std::size_t i, std::size_t to, char a, char b) {
  for (; i < to; ++i) {
    if ((data[i] == a || data[i] == b) == kAmong) return i;
  }
  return to;
}

#ifdef GRPAUDIT_HAVE_SSE2
__m128i Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
__m128i Same(__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); }
std::uint32_t Mask(__m128i hits) { return static_cast<std::uint32_t>(_mm_movemask_epi8(hits)); }

std::size_t FindAnyOrPairSse2(const char* data, std::size_t i, std::size_t to,
                              const AnyOrPair& wanted) {
  const BytePair& pair = wanted.pair;
  const auto hits = [&](const char* at) {
    const __m128i bytes = Load(at);
    const __m128i single =
        _mm_or_si128(_mm_or_si128(Same(bytes, wanted.any[0]), Same(bytes, wanted.any[1])),
                     Same(bytes, wanted.any[2]));
    const __m128i paired = _mm_and_si128(Same(Load(at + pair.firstOffset), pair.first),
                                         Same(Load(at + pair.secondOffset), pair.second));
    return Mask(_mm_or_si128(single, paired));
  };
  for (; i < to; i += 32) {
    const std::uint32_t both = hits(data + i) | hits(data + i + 16) << 16;
    if (both != 0) return std::min(to, i + static_cast<std::size_t>(std::countr_zero(both)));
  }
  return to;
}

template <bool kAmong>
std::size_t FindOfTwoSse2(const char* data, std::size_t i, std::size_t to, char a, char b) {
  const auto hits = [&](const char* at) {
    const __m128i bytes = Load(at);
    const std::uint32_t among = Mask(_mm_or_si128(Same(bytes, a), Same(bytes, b)));
    return kAmong ? among : ~among & 0xFFFFu;
  };
  for (; i + 32 <= to; i += 32) {
    const std::uint32_t both = hits(data + i) | hits(data + i + 16) << 16;
    if (both != 0) return i + static_cast<std::size_t>(std::countr_zero(both));
  }
  return FindOfTwoBytewise<kAmong>(data, i, to, a, b);
}

#endif

#ifdef GRPAUDIT_HAVE_AVX2
// (Lambdas would not be built for AVX2: each part carries the target.)
__attribute__((target("avx2"))) inline __m256i Load32(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

__attribute__((target("avx2"))) inline __m256i AnyOrPairAt(const char* at, const __m256i any[3],
                                                           const BytePair& pair) {
  const __m256i bytes = Load32(at);
  const __m256i single = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(bytes, any[0]), _mm256_cmpeq_epi8(bytes, any[1])),
      _mm256_cmpeq_epi8(bytes, any[2]));
  const __m256i paired = _mm256_and_si256(
      _mm256_cmpeq_epi8(Load32(at + pair.firstOffset), _mm256_set1_epi8(pair.first)),
      _mm256_cmpeq_epi8(Load32(at + pair.secondOffset), _mm256_set1_epi8(pair.second)));
  return _mm256_or_si256(single, paired);
}

__attribute__((target("avx2"))) std::size_t FindAnyOrPairAvx2(const char* data, std::size_t i,
                                                              std::size_t to,
                                                              const AnyOrPair& wanted) {
  const __m256i any[3] = {_mm256_set1_epi8(wanted.any[0]), _mm256_set1_epi8(wanted.any[1]),
                          _mm256_set1_epi8(wanted.any[2])};
  for (; i < to; i += 64) {
    const __m256i low = AnyOrPairAt(data + i, any, wanted.pair);
    const __m256i high = AnyOrPairAt(data + i + 32, any, wanted.pair);
    const __m256i any = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(any, any)) continue;
    const std::uint64_t both = static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
                               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))}
                                   << 32;
    return std::min(to, i + static_cast<std::size_t>(std::countr_zero(both)));
  }
  return to;
}

// Two CPUID leaves and the OS's register state, rather than
// __builtin_cpu_init, which asks every leaf (some 6 us each in a virtual
// machine) before main.
bool HaveAvx2() {
#ifdef GRPAUDIT_HAVE_CPU_FEATURES
  // Usable, not only present: the OS saves the YMM registers too. Read from
  // what glibc kept, it costs no CPUID (some 25 us a run for the three below
  // in a virtual machine on an AMD EPYC).
  return CPU_FEATURE_ACTIVE(AVX2);
#else
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0) return false;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 0x6) != 0x6) return false;  // the OS saves the YMM registers
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
#endif
}
#endif

SearchTier BestTier() {
#ifdef GRPAUDIT_HAVE_AVX2
  if (HaveAvx2()) return SearchTier::kAvx2;
#endif
#ifdef GRPAUDIT_HAVE_SSE2
  return SearchTier::kSse2;
#else
  return SearchTier::kBytewise;
#endif
}

// Chosen once, before main; only a test changes it. The slower tiers run
// only in the scan's unit tests again (the sse2. and bytewise. prefixes of
// log_scan_test); the end-to-end tests see the best tier alone. That is
// enough while the tiers differ in nothing but the search below.
SearchTier tier = BestTier();

}  // namespace

SearchTier ActiveSearchTier() { return tier; }

bool UseSearchTier(SearchTier wanted) {
  // Relies on SearchTier being ordered slowest first. Comparing with BestTier() rather than `tier`
  // lets a caller go back up after choosing a slower one.
  if (wanted > BestTier()) return false;
  tier = wanted;
  return true;
}

std::size_t FindAnyOrPair(const char* data, std::size_t from, std::size_t to,
                          const AnyOrPair& wanted) {
  switch (tier) {
#ifdef GRPAUDIT_HAVE_AVX2
    case SearchTier::kAvx2:
      return FindAnyOrPairAvx2(data, from, to, wanted);
#endif
#ifdef GRPAUDIT_HAVE_SSE2
    case SearchTier::kSse2:
      return FindAnyOrPairSse2(data, from, to, wanted);
#endif
    default:
      return FindAnyOrPairBytewise(data, from, to, wanted);
  }
}

std::size_t FindEither(const char* data, std::size_t from, std::size_t to, char a, char b) {
#ifdef GRPAUDIT_HAVE_SSE2
  // Testing for anything but kBytewise takes in kAvx2, whose processors also have SSE2.
  if (tier != SearchTier::kBytewise) return FindOfTwoSse2<true>(data, from, to, a, b);
#endif
  return FindOfTwoBytewise<true>(data, from, to, a, b);
}

std::size_t FindNeither(const char* data, std::size_t from, std::size_t to, char a, char b) {
#ifdef GRPAUDIT_HAVE_SSE2
  if (tier != SearchTier::kBytewise) return FindOfTwoSse2<false>(data, from, to, a, b);
#endif
  return FindOfTwoBytewise<false>(data, from, to, a, b);
}

std::size_t FindLast(const char* data, std::size_t from, std::size_t to, char c) {
#ifdef __GLIBC__
  const void* found = memrchr(data + from, c, to - from);
  return found == nullptr ? to : static_cast<std::size_t>(static_cast<const char*>(found) - data);
#else
  for (std::size_t i = to; i > from;) {
    if (data[--i] == c) return i;
  }
  return to;
#endif
}

}  // namespace grpaudit

#pragma once
// Searches within a buffer of the log that look at each byte once: 64 bytes
// a step where the processor has AVX2, 32 with SSE2 (every x86-64), one at a
// time elsewhere. Each gives `to` when it finds nothing in [from, to).

#include <cstddef>
#include <cstdint>

namespace grpaudit {

// The room a buffer needs after its last byte, for FindAnyOrPair, which reads
// ahead of the place it tests. Those bytes may hold anything.
inline constexpr std::size_t kSearchSlack = 128;

// Two bytes at fixed distances from a place, which together mark where a
// text may begin. Offsets below 16.
struct BytePair {
  std::size_t firstOffset;
  char first;
  std::size_t secondOffset;
  char second;
};

// What FindAnyOrPair looks for: any of three bytes (they may repeat), or a pair.
struct AnyOrPair {
  char any[3];
  BytePair pair;
};

// The first i in [from, to) where data[i] is one of `wanted.any`, or where
// `wanted.pair` matches (data[i + firstOffset] and data[i + secondOffset]).
// Reads up to kSearchSlack bytes past `to`.
std::size_t FindAnyOrPair(const char* data, std::size_t from, std::size_t to,
                          const AnyOrPair& wanted);

// The first i in [from, to) where data[i] is `a` or `b`.
std::size_t FindEither(const char* data, std::size_t from, std::size_t to, char a, char b);

// The first i in [from, to) where data[i] is neither `a` nor `b`.
std::size_t FindNeither(const char* data, std::size_t from, std::size_t to, char a, char b);

// The last i in [from, to) where data[i] is `c` (memrchr where the C library
// has it).
std::size_t FindLast(const char* data, std::size_t from, std::size_t to, char c);

// The ways of searching, slowest first. Every search gives the same answers
// in each; the best one the processor has is used unless a test chooses.
// The scan's unit tests run in each tier, the end-to-end tests in the best
// one only: enough while the tiers differ only inside these searches.
enum class SearchTier { kBytewise, kSse2, kAvx2 };

// The tier in use.
SearchTier ActiveSearchTier();
// Makes every search use `tier`, for tests that check each one. False, and
// nothing changed, when this processor or build lacks it.
bool UseSearchTier(SearchTier tier);

}  // namespace grpaudit

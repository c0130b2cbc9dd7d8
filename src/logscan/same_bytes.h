#pragma once
// Comparing two byte strings of the same length, most of them short names,
// without a call of memcmp (which costs more than the compare) and, for 8 to
// 24 bytes, without a branch that their length could mispredict.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace grpaudit {

namespace same_bytes {
// Bytes in the machine's order: the comparison need not agree between
// machines.
inline std::uint64_t Load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}
inline std::uint32_t Load4(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}
}  // namespace same_bytes

// Whether the name.size() bytes at `stored` are those of `name`.
inline bool SameShortBytes(const char* stored, std::string_view name) {
  using same_bytes::Load4;
  using same_bytes::Load8;
  const std::size_t n = name.size();
  const char* p = name.data();
  if (n >= 8 && n <= 24) {
    // The first word and the last, which overlap for the shorter ones, and
    // the middle one past 16 bytes.
    std::uint64_t differ = (Load8(stored) ^ Load8(p)) | (Load8(stored + n - 8) ^ Load8(p + n - 8));
    if (n > 16) differ |= Load8(stored + 8) ^ Load8(p + 8);
    return differ == 0;
  }
  if (n > 24) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (Load8(stored + i) != Load8(p + i)) return false;
    }
    return Load8(stored + n - 8) == Load8(p + n - 8);
  }
  if (n >= 4) return Load4(stored) == Load4(p) && Load4(stored + n - 4) == Load4(p + n - 4);
  for (std::size_t i = 0; i < n; ++i) {
    if (stored[i] != p[i]) return false;
  }
  return true;
}

}  // namespace grpaudit

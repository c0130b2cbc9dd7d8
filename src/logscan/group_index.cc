#include "logscan/group_index.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>

// The whole hash inline: a look-up runs once per name of the log, and a call
// into the library would cost as much as hashing a short name.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace grpaudit {
namespace {

// Bytes in the machine's order: the comparison need not agree between
// machines.
std::uint64_t Load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

std::uint32_t Load4(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// `stored` and `name` have the same length. Overlapping words, not a call
// of memcmp: names are short, and the call costs more than the compare.
inline bool SameBytes(const char* stored, std::string_view name) {
  const std::size_t n = name.size();
  const char* p = name.data();
  if (n >= 8) {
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

}  // namespace

GroupIndex::GroupIndex() {
  std::random_device device;
  seed_ = std::uint64_t{device()} << 32 | device();
}

// 32 bits are plenty: the table never holds more than a few thousand names.
std::uint32_t GroupIndex::HashOf(std::string_view name) const {
  return static_cast<std::uint32_t>(XXH3_64bits_withSeed(name.data(), name.size(), seed_));
}

inline bool GroupIndex::Holds(const Slot& slot, std::uint32_t hash, std::string_view name) const {
  if (slot.hash != hash) return false;
  if (name.size() <= kHeadSize) return slot.length == name.size() && SameBytes(slot.head, name);
  const Entry& entry = entries_[static_cast<std::size_t>(slot.element)];
  return entry.length == name.size() && SameBytes(slot.head, name.substr(0, kHeadSize)) &&
         SameBytes(names_.data() + entry.offset, name);
}

// The slot that holds `name`, or the free slot where the probe ended;
// with kCount, `probes` counts the slots read (the look-ups of the scan
// leave it out: it would be stored on every probe).
template <bool kCount>
inline const GroupIndex::Slot& GroupIndex::Locate(std::string_view name, std::uint32_t hash,
                                                  std::size_t& probes) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    if constexpr (kCount) ++probes;
    const Slot& slot = slots_[i];
    if (slot.element == 0 || Holds(slot, hash, name)) return slot;
  }
}

std::int16_t GroupIndex::Find(std::string_view name, std::uint32_t hash) const {
  if (slots_.empty()) return 0;
  std::size_t probes = 0;
  return Locate<false>(name, hash, probes).element;
}

std::uint32_t GroupIndex::Prefetch(std::string_view name) const {
  const std::uint32_t hash = HashOf(name);
#if defined(__GNUC__)
  if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
#endif
  return hash;
}

std::size_t GroupIndex::Probes(std::string_view name) const {
  std::size_t probes = 0;
  if (!slots_.empty()) Locate<true>(name, HashOf(name), probes);
  return probes;
}

void GroupIndex::Add(std::string_view name, std::int16_t element) {
  if (element < 1) return;
  if (name.size() > std::numeric_limits<std::uint32_t>::max() - names_.size()) {
    throw std::length_error("newsgroup index full");
  }
  if ((count_ + 1) * 4 > slots_.size() * 3) {
    std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.element != 0) Place(slot);
    }
  }
  const Entry entry{static_cast<std::uint32_t>(names_.size()),
                    static_cast<std::uint32_t>(name.size())};
  names_.append(name);
  const auto index = static_cast<std::size_t>(element);
  if (entries_.size() <= index) entries_.resize(index + 1);
  entries_[index] = entry;
  Slot slot;
  slot.hash = HashOf(name);
  slot.element = element;
  slot.length = name.size() < kLongLength ? static_cast<std::uint16_t>(name.size()) : kLongLength;
  std::memcpy(slot.head, name.data(), std::min(name.size(), kHeadSize));
  Place(slot);
  ++count_;
}

std::string_view GroupIndex::Name(std::int16_t element) const {
  const auto index = static_cast<std::size_t>(element);
  if (element < 1 || index >= entries_.size()) return {};
  return std::string_view(names_).substr(entries_[index].offset, entries_[index].length);
}

void GroupIndex::Clear() {
  slots_.clear();
  entries_.clear();
  names_.clear();
  count_ = 0;
}

// The hash's low bits pick the first slot.
void GroupIndex::Place(const Slot& slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = slot.hash & mask;
  while (slots_[i].element != 0) i = (i + 1) & mask;
  slots_[i] = slot;
}

}  // namespace grpaudit

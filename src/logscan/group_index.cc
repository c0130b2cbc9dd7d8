#include "logscan/group_index.h"

#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace grpaudit {
namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15;  // 2^64 / golden ratio, odd

// Bytes in the machine's order: the hash need not agree between machines.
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

// The name's bytes as words of eight, the last overlapping the one before;
// shorter names as two overlapping halves or three single bytes. Every byte
// lands in some word, and the length is hashed too, so names that differ
// give different word sequences.
template <typename Visit>
void ForEachWord(std::string_view name, Visit visit) {
  const char* p = name.data();
  const std::size_t n = name.size();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) visit(Load8(p + i));
    visit(Load8(p + n - 8));
  } else if (n >= 4) {
    visit(std::uint64_t{Load4(p)} << 32 | Load4(p + n - 4));
  } else if (n > 0) {
    const auto byte = [p](std::size_t i) {
      return std::uint64_t{static_cast<unsigned char>(p[i])};
    };
    visit(byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1));
  }
}

// One multiplication per word, independent of each other, and one to mix
// them: a typical name of 10-30 characters costs a few cycles. The library's
// string hash costs several times as much, and the look-up runs once per name
// of the log.
std::uint32_t HashOf(std::string_view name) {
  std::uint64_t h = name.size();
  ForEachWord(name, [&h](std::uint64_t word) { h = std::rotl(h, 23) ^ (word * kMultiplier); });
  return static_cast<std::uint32_t>((h * kMultiplier) >> 32);
}

// `stored` and `name` have the same length.
bool SameBytes(const char* stored, std::string_view name) {
  const std::size_t n = name.size();
  const char* p = name.data();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (Load8(stored + i) != Load8(p + i)) return false;
    }
    return Load8(stored + n - 8) == Load8(p + n - 8);
  }
  return std::memcmp(stored, p, n) == 0;
}

}  // namespace

std::int16_t GroupIndex::Find(std::string_view name) const {
  if (slots_.empty()) return 0;
  const std::uint32_t hash = HashOf(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.element == 0) return 0;
    if (slot.hash == hash && slot.name.length == name.size() &&
        SameBytes(names_.data() + slot.name.offset, name)) {
      return slot.element;
    }
  }
}

void GroupIndex::Add(std::string_view name, std::int16_t element) {
  if (element < 1) return;
  if (name.size() > std::numeric_limits<std::uint32_t>::max() - names_.size()) {
    throw std::length_error("newsgroup index full");
  }
  if ((count_ + 1) * 2 > slots_.size()) {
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
  Place(Slot{HashOf(name), entry, element});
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

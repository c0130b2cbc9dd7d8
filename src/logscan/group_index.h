#pragma once
// The index kept beside the newsgroup store: from a name to the element that
// holds it. A look-up costs one hash probe instead of a fetch and compare of
// every stored name, so a scan costs time in proportion to the log. The
// index keeps its own copy of the names; the store's copies stay where the
// report's sort needs them.
//
// The names come from the headers of articles that strangers wrote, so the
// hash, a multiply-and-fold of the name's words, is keyed with words drawn
// afresh for every index: without them nobody can choose names that fall
// into one slot.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logscan/same_bytes.h"

namespace grpaudit {

class GroupIndex {
 public:
  GroupIndex();
  // The element that holds `name`, or 0 when none does.
  [[gnu::always_inline]] std::int16_t Find(std::string_view name) const {
    return Locate(name, Hash(name)).element;
  }
  // The hash under which `name` is looked up: its low bits pick the slot
  // where the look-up begins. 32 bits are plenty: the table never holds
  // more than a few thousand names. Here, to be built into each caller's
  // loop: a call would cost as much as hashing a short name.
  [[gnu::always_inline]] std::uint32_t Hash(std::string_view name) const {
    using same_bytes::Load4;
    using same_bytes::Load8;
    const char* p = name.data();
    const std::size_t n = name.size();
    // The name's bytes as two words, which for a given length tell every
    // name from every other; longer names are first folded into `state`
    // 16 bytes at a time.
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::uint64_t state = keys_[0] ^ n;
    if (n <= 16) {
      if (n >= 8) {
        first = Load8(p);
        second = Load8(p + n - 8);
      } else if (n >= 4) {
        first = Load4(p);
        second = Load4(p + n - 4);
      } else if (n > 0) {
        first = std::uint64_t{static_cast<unsigned char>(p[0])} << 16 |
                std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
                static_cast<unsigned char>(p[n - 1]);
      }
    } else {
      // Most longer names have 32 bytes or fewer: one step for them.
      state = Fold(Load8(p) ^ keys_[1], Load8(p + 8) ^ state);
      for (std::size_t i = 16; n - i > 16; i += 16) {
        state = Fold(Load8(p + i) ^ keys_[1], Load8(p + i + 8) ^ state);
      }
      first = Load8(p + n - 16);
      second = Load8(p + n - 8);
    }
    // The halves of one product multiplied again: one fold alone leaves
    // the low bits weak for some keys when names differ in a few bytes of
    // one word (alt.binaries.group.XY), and the low bits pick the slot.
    const Product product = Multiply(first ^ keys_[1], second ^ state ^ keys_[2]);
    return static_cast<std::uint32_t>(Fold(product.low ^ keys_[3], product.high ^ keys_[4]));
  }
  // Records `name`, not recorded yet, as element `element` (1 or more). The
  // recorded names together stay below 4 GiB (the store holds less);
  // std::length_error beyond.
  void Add(std::string_view name, std::int16_t element);
  // The name recorded as `element`; empty when there is none.
  std::string_view Name(std::int16_t element) const;
  // Forgets every name.
  void Clear();

 private:
  // Where a name lies in names_.
  struct Entry {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };
  // A slot carries 32 bits of the name's hash, so that a probe rejects most
  // mismatches at once, and the name's first bytes (all of most names), so
  // that a match is seen within the slot's cache line.
  static constexpr std::size_t kHeadSize = 24;
  static constexpr std::uint16_t kLongLength = 0xFFFF;  // the length is in entries_
  struct alignas(32) Slot {
    std::uint32_t hash = 0;
    std::int16_t element = 0;  // 0: free
    std::uint16_t length = 0;
    char head[kHeadSize] = {};
  };

  // The look-up is here, to be built into each caller's loop: it runs once
  // per name of the log.

  // The slot that holds `name`, or the free slot where the probe ended.
  [[gnu::always_inline]] const Slot& Locate(std::string_view name, std::uint32_t hash) const {
    const Slot* slots = slots_.data();
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots[i];
      if (slot.element == 0 || Holds(slot, hash, name)) return slot;
    }
  }

  [[gnu::always_inline]] bool Holds(const Slot& slot, std::uint32_t hash,
                                    std::string_view name) const {
    using same_bytes::Load8;
    if (slot.hash != hash) return false;
    const std::size_t n = name.size();
    const char* p = name.data();
    if (n <= kHeadSize) return slot.length == n && SameShortBytes(slot.head, name);
    // A longer name: the head holds its first bytes, the copy kept whole
    // the rest.
    const Entry& entry = entries_[static_cast<std::size_t>(slot.element)];
    if (entry.length != n ||
        ((Load8(slot.head) ^ Load8(p)) | (Load8(slot.head + 8) ^ Load8(p + 8)) |
         (Load8(slot.head + 16) ^ Load8(p + 16))) != 0) {
      return false;
    }
    const char* whole = names_.data() + entry.offset;
    if (n <= kHeadSize + 8) return Load8(whole + n - 8) == Load8(p + n - 8);
    return SameShortBytes(whole + kHeadSize, name.substr(kHeadSize));
  }

  // The 128-bit product of `a` and `b`.
  struct Product {
    std::uint64_t low;
    std::uint64_t high;
  };
  static Product Multiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    __extension__ using Wide = unsigned __int128;
    const Wide product = Wide{a} * b;
    return {static_cast<std::uint64_t>(product), static_cast<std::uint64_t>(product >> 64)};
#else
    const std::uint64_t aLow = a & 0xFFFFFFFF, aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFFFFFF, bHigh = b >> 32;
    const std::uint64_t low = aLow * bLow, cross1 = aHigh * bLow, cross2 = aLow * bHigh;
    const std::uint64_t middle = (low >> 32) + (cross1 & 0xFFFFFFFF) + (cross2 & 0xFFFFFFFF);
    return {middle << 32 | (low & 0xFFFFFFFF),
            aHigh * bHigh + (cross1 >> 32) + (cross2 >> 32) + (middle >> 32)};
#endif
  }
  // The product's halves xored.
  static std::uint64_t Fold(std::uint64_t a, std::uint64_t b) {
    const Product product = Multiply(a, b);
    return product.low ^ product.high;
  }

  void Place(const Slot& slot);

  static constexpr std::size_t kFirstSlots = 64;
  std::vector<Slot> slots_;     // open addressing, a power of two, at most half full
  std::size_t mask_ = 0;        // the number of slots less one
  std::vector<Entry> entries_;  // by element
  std::string names_;           // every recorded name, back to back
  std::size_t count_ = 0;
  std::uint64_t keys_[5];  // drawn afresh for every index
};

}  // namespace grpaudit

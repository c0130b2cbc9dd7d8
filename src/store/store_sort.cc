// Iterative quicksort over the descriptor table.
//
// Each partition takes the middle element's key as pivot, scans inward from
// both ends, and leaves the pivot at its final index f, with no greater key
// before it and no smaller one after it. The two sides never overlap, so the
// order in which they are sorted does not change the result. That freedom
// bounds the stack: the larger side waits on the stack and the smaller one is
// sorted first, so the range in hand at least halves with every entry
// pushed, and 16 entries cover any range a 16-bit index can describe, even
// when the keys are all equal or arranged to defeat the middle pivot.

#include "store/store_sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "store/block_layout.h"
#include "store/store_slot.h"

namespace grpaudit {
namespace {

using store::BlockView;
using store::Descriptor;

struct Range {
  int lo;  // first index
  int hi;  // one past the last index
  int Size() const { return hi - lo; }
};

class Sorter {
 public:
  // Sorts elements 1 to `last`. Each element's key is read once, before the
  // sort, and its descriptor moves with it; the exchanges swap these copies,
  // and Finish writes the descriptors and owner words in their new places.
  Sorter(const BlockView& view, int last, bool descending, std::size_t keyOffset,
         std::size_t keyLength)
      : view_(view), descending_(descending), keyOffset_(keyOffset), keyLength_(keyLength) {
    elements_.resize(static_cast<std::size_t>(std::max(last, 0)) + 1);
    for (int index = 1; index <= last; ++index)
      elements_[static_cast<std::size_t>(index)] = ElementAt(index);
  }

  // Negative, 0 or positive as element x sorts before, with or after y.
  int Compare(int x, int y) const {
    if (x == y) return 0;
    const Element& a = elements_[static_cast<std::size_t>(x)];
    const Element& b = elements_[static_cast<std::size_t>(y)];
    int result = 0;
    if (a.head != b.head) {
      result = a.head < b.head ? -1 : 1;
    } else if (a.next != b.next) {
      result = a.next < b.next ? -1 : 1;
    } else {
      // The first kPrefixSize bytes are the same (a key that ends before
      // them reads as zeros there, which makes it no greater than any key it
      // begins); what follows them decides, and then the length.
      const std::size_t common = std::min(a.length, b.length);
      if (common > kPrefixSize) {
        result = std::memcmp(Key(a) + kPrefixSize, Key(b) + kPrefixSize, common - kPrefixSize);
      }
      if (result == 0) result = a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
    }
    return descending_ ? -result : result;
  }

  void Exchange(int x, int y) {
    if (x == y) return;
    std::swap(elements_[static_cast<std::size_t>(x)], elements_[static_cast<std::size_t>(y)]);
  }

  // Partitions lo to hi - 1 (three or more elements); returns the pivot's
  // final index.
  int Partition(Range range) {
    const int p = (range.lo + range.hi - 1) / 2;
    int i = range.lo - 1;
    int j = range.hi;
    for (;;) {
      if (++i == j) break;
      if (Compare(i, p) <= 0) continue;
      do {
        --j;
      } while (j != i && Compare(j, p) >= 0);
      if (j == i) break;
      Exchange(i, j);
    }
    const int f = i > p ? i - 1 : i;
    Exchange(p, f);
    return f;
  }

  // Writes every descriptor that moved into its new place, and names that
  // place in its record's owner word: the block as the exchanges, made one
  // by one on it, would have left it.
  void Finish() const {
    for (std::size_t index = 1; index < elements_.size(); ++index) {
      const Element& element = elements_[index];
      if (element.from == index) continue;
      view_.WriteDescriptor(index, element.descriptor);
      if (element.descriptor.offset != 0) {
        store::StoreWord(view_.Record(element.descriptor) + store::kOwnerField,
                         static_cast<std::uint16_t>(index * store::kDescriptorSize));
      }
    }
  }

 private:
  // A key's first bytes are kept as two big-endian words, filled with
  // zeros past its end: comparing the words as numbers compares those bytes
  // as unsigned bytes, in one step for most pairs of names.
  static constexpr std::size_t kPrefixSize = 16;
  struct Element {
    std::uint64_t head = 0;    // key bytes 0 to 7
    std::uint64_t next = 0;    // key bytes 8 to 15
    std::uint16_t length = 0;  // the key's
    std::uint16_t from = 0;    // the index it had before the sort
    Descriptor descriptor;
  };

  // The key's characters; only where the key holds some.
  const std::uint8_t* Key(const Element& element) const {
    return view_.Characters(element.descriptor) + keyOffset_;
  }

  static std::uint64_t BigEndianWord(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
  }

  Element ElementAt(int index) const {
    Element element;
    element.from = static_cast<std::uint16_t>(index);
    element.descriptor = view_.ReadDescriptor(static_cast<std::size_t>(index));
    const Descriptor& d = element.descriptor;
    if (d.offset == 0 || d.length <= keyOffset_) return element;
    std::size_t length = d.length - keyOffset_;
    if (keyLength_ > 0) length = std::min(length, keyLength_);
    element.length = static_cast<std::uint16_t>(length);
    std::uint8_t prefix[kPrefixSize] = {};
    std::memcpy(prefix, Key(element), std::min(length, kPrefixSize));
    element.head = BigEndianWord(prefix);
    element.next = BigEndianWord(prefix + 8);
    return element;
  }

  BlockView view_;
  bool descending_;
  std::size_t keyOffset_;
  std::size_t keyLength_;
  std::vector<Element> elements_;  // by index
};

}  // namespace

std::int16_t StoreSort(StringStore& store, std::int16_t last, std::int16_t order,
                       std::int16_t keyColumn, std::int32_t keyLength) {
  const store::StoreSlot& slot = store.slot_;
  if (slot.blockUnits == 0) return 3;
  // Beyond the table the descriptors would be heap bytes or lie outside the
  // block altogether.
  if (last > 0 && last >= slot.slotCount) return 8;
  // A column below 1 would start the key before the string.
  const std::size_t keyOffset = keyColumn > 1 ? static_cast<std::size_t>(keyColumn - 1) : 0;
  const std::size_t keyChars = keyLength > 0 ? static_cast<std::size_t>(keyLength) : 0;
  Sorter sorter(slot.View(), last, order == kSortDescending, keyOffset, keyChars);

  // The larger side waits and the smaller is sorted first, so each waiting
  // range is at least twice the next: 16 hold any 16-bit range.
  std::array<Range, 16> pending;
  std::size_t waiting = 0;
  Range current{1, last + 1};
  for (;;) {
    if (current.Size() >= 3) {
      const int f = sorter.Partition(current);
      Range smaller{current.lo, f};
      Range larger{f + 1, current.hi};
      if (smaller.Size() > larger.Size()) std::swap(smaller, larger);
      if (smaller.Size() >= 2) pending[waiting++] = larger;
      current = smaller.Size() >= 2 ? smaller : larger;
      continue;
    }
    if (current.Size() == 2 && sorter.Compare(current.lo, current.lo + 1) > 0) {
      sorter.Exchange(current.lo, current.lo + 1);
    }
    if (waiting == 0) break;
    current = pending[--waiting];
  }
  sorter.Finish();
  return 0;
}

}  // namespace grpaudit

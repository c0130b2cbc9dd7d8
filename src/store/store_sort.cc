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
  // Sorts elements 1 to `last`. Their keys are read once: the exchanges
  // move descriptors and owner words, never the characters they point at.
  Sorter(const BlockView& view, int last, bool descending, std::size_t keyOffset,
         std::size_t keyLength)
      : view_(view), descending_(descending), keyOffset_(keyOffset), keyLength_(keyLength) {
    keys_.resize(static_cast<std::size_t>(std::max(last, 0)) + 1);
    for (int index = 1; index <= last; ++index)
      keys_[static_cast<std::size_t>(index)] = KeyOf(index);
  }

  // Negative, 0 or positive as element x sorts before, with or after y.
  int Compare(int x, int y) const {
    if (x == y) return 0;
    const Key a = keys_[static_cast<std::size_t>(x)], b = keys_[static_cast<std::size_t>(y)];
    const std::size_t common = std::min(a.length, b.length);
    int result = common == 0 ? 0 : std::memcmp(a.characters, b.characters, common);
    if (result == 0) result = a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
    return descending_ ? -result : result;
  }

  // Swaps two descriptors; each record's owner word first names the
  // descriptor that is about to point at it.
  void Exchange(int x, int y) {
    if (x == y) return;
    std::swap(keys_[static_cast<std::size_t>(x)], keys_[static_cast<std::size_t>(y)]);
    const Descriptor dx = view_.ReadDescriptor(static_cast<std::size_t>(x));
    const Descriptor dy = view_.ReadDescriptor(static_cast<std::size_t>(y));
    SetOwner(dx, y);
    SetOwner(dy, x);
    view_.WriteDescriptor(static_cast<std::size_t>(x), dy);
    view_.WriteDescriptor(static_cast<std::size_t>(y), dx);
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

 private:
  struct Key {
    const std::uint8_t* characters = nullptr;
    std::size_t length = 0;
  };

  Key KeyOf(int index) const {
    const Descriptor d = view_.ReadDescriptor(static_cast<std::size_t>(index));
    if (d.offset == 0 || d.length <= keyOffset_) return Key{};
    std::size_t length = d.length - keyOffset_;
    if (keyLength_ > 0) length = std::min(length, keyLength_);
    return Key{view_.Characters(d) + keyOffset_, length};
  }

  void SetOwner(const Descriptor& d, int index) const {
    if (d.offset == 0) return;
    store::StoreWord(view_.Record(d) + store::kOwnerField,
                     static_cast<std::uint16_t>(index * static_cast<int>(store::kDescriptorSize)));
  }

  BlockView view_;
  bool descending_;
  std::size_t keyOffset_;
  std::size_t keyLength_;
  std::vector<Key> keys_;  // by element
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
  return 0;
}

}  // namespace grpaudit

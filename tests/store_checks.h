#pragma once
// Test helpers for the string store: short calls, and a reader of the block's
// bytes that checks the store's invariants from the layout alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "store/string_store.h"

namespace grpaudit::testing {

// Sets up `store` and returns the status; `freeBytes` receives the budget out.
inline std::int16_t SetUpStore(StringStore& store, std::int32_t budget, std::int16_t count,
                               std::int32_t* freeBytes = nullptr) {
  const StoreControlResult result = StoreControl(store, kStoreSetUp, budget, count);
  if (freeBytes != nullptr) *freeBytes = result.budget;
  return result.status;
}

// The block of `store`, read-only; empty when it has none.
inline std::span<const std::uint8_t> BlockBytes(const StringStore& store) {
  const store::StoreSlot& slot = store.Slot();
  return {slot.block.get(), slot.blockUnits * store::kParagraph};
}

// The value of element `index` as the descriptor and record say, read from
// the block's bytes ("" for no value).
inline std::string StoredValue(const StringStore& store, std::int16_t index) {
  const std::uint8_t* b = BlockBytes(store).data();
  const std::uint8_t* d = b + index * 5;
  const unsigned offset = d[1] | d[2] << 8, length = d[3] | d[4] << 8;
  if (offset == 0) return {};
  const std::uint8_t* chars = b + store.Slot().heapStart + d[0] * 65536u + offset;
  return std::string(chars, chars + length);
}

struct ChunkFacts {
  unsigned endOffset, freeBytes, releasedFlag;
};

// Walks the chunk chain and every record. Checks: links, records back to back
// up to endOffset - freeBytes, each in-use record's owner word naming a
// descriptor that points back at it, and no descriptor without its record.
inline ::testing::AssertionResult LayoutHolds(const StringStore& store,
                                              std::vector<ChunkFacts>* chunks = nullptr) {
  const store::StoreSlot* s = &store.Slot();
  if (s->blockUnits == 0) return ::testing::AssertionFailure() << "the store has no block";
  const std::span<const std::uint8_t> block = BlockBytes(store);
  const std::uint8_t* b = block.data();
  auto word = [&](std::size_t at) { return unsigned(b[at] | b[at + 1] << 8); };
  std::ostringstream faults;
  std::vector<int> seen(s->slotCount, 0);
  std::size_t chunk = s->heapStart;
  for (unsigned n = 0; chunk != 0; ++n) {
    if (chunk != s->heapStart + n * 65536u || chunk + 10 > block.size()) {
      faults << "chunk " << n << " at " << chunk << "; ";
      break;
    }
    const unsigned end = word(chunk), free = word(chunk + 2);
    if (chunks != nullptr) chunks->push_back({end, free, b[chunk + 8]});
    // A put always leaves at least one byte free.
    if (free == 0 || free + 10 > end || chunk + end > block.size()) {
      faults << "chunk " << n << " sizes; ";
    }
    std::size_t at = 10;
    const std::size_t used = end - free;
    while (at + 3 <= used) {
      const unsigned state = b[chunk + at], owner = word(chunk + at + 1);
      std::size_t size = 3 + owner;  // released: owner is the length
      if (state == 0) {
        const std::size_t index = owner / 5;
        if (owner % 5 != 0 || index >= s->slotCount) {
          faults << "owner " << owner << " at " << n << ":" << at << "; ";
          break;
        }
        const std::uint8_t* d = b + owner;
        if (d[0] != n || word(owner + 1) != at + 3) faults << "element " << index << " misplaced; ";
        ++seen[index];
        size = 3 + word(owner + 3);
      } else if (state != 1) {
        faults << "state " << state << " at " << n << ":" << at << "; ";
        break;
      }
      at += size;
    }
    if (at != used) faults << "chunk " << n << " records end at " << at << " not " << used << "; ";
    const unsigned link = word(chunk + 4);
    chunk = link * 16u;
  }
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const unsigned offset = word(i * 5 + 1);
    if ((offset != 0) != (seen[i] == 1) || seen[i] > 1) {
      faults << "element " << i << ": offset " << offset << ", records " << seen[i] << "; ";
    }
    if (offset == 0 && (b[i * 5] != 0 || word(i * 5 + 3) != 0)) faults << "empty " << i << "; ";
  }
  if (faults.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << faults.str();
}

// The endOffset of every chunk that the heap of `store` is cut into, from
// the block's size alone: the chain links the first of them, laid out as
// the puts reach them.
inline std::vector<unsigned> ChunkEnds(const StringStore& store) {
  const store::StoreSlot& s = store.Slot();
  const std::size_t heap = s.blockUnits * store::kParagraph - s.heapStart;
  std::vector<unsigned> ends(heap / 65536, 65535u);
  if (heap % 65536 != 0) ends.push_back(static_cast<unsigned>(heap % 65536));
  return ends;
}

inline unsigned TotalFree(const std::vector<ChunkFacts>& chunks) {
  unsigned total = 0;
  for (const ChunkFacts& c : chunks) total += c.freeBytes;
  return total;
}

}  // namespace grpaudit::testing

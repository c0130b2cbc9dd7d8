#pragma once
// Test helpers for the string store: short calls, and a reader of the block's
// bytes that checks the store's invariants from the layout alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "store/store_view.h"
#include "store/string_store.h"

namespace grpaudit::testing {

inline std::int16_t Control(std::int16_t function, std::int16_t number, std::int32_t& budget,
                            std::int16_t count) {
  std::int16_t status = 99;
  StoreControl(function, number, budget, count, status);
  return status;
}

// Sets up `number` and returns the status; `freeBytes` receives the budget out.
inline std::int16_t SetUpStore(std::int16_t number, std::int32_t budget, std::int16_t count,
                               std::int32_t* freeBytes = nullptr) {
  std::int16_t status = Control(1, number, budget, count);
  if (freeBytes != nullptr) *freeBytes = budget;
  return status;
}

inline std::int16_t ReleaseStores() {
  std::int32_t budget = 0;
  return Control(5, 0, budget, 0);
}

inline std::int16_t Put(std::int16_t number, std::int16_t index, std::string text) {
  std::int16_t status = 99;
  StorePut(number, index, text, status);
  return status;
}

struct Fetched {
  std::int16_t status = 99;
  std::int32_t length = -1;
  std::string buffer;
};

inline Fetched Get(std::int16_t number, std::int16_t index, std::size_t width) {
  Fetched f;
  f.buffer.assign(width, '#');
  StoreGet(f.length, number, index, f.buffer, f.status);
  return f;
}

// The value of element `index` as the descriptor and record say, read from
// the block's bytes ("" for no value).
inline std::string StoredValue(std::int16_t number, std::int16_t index) {
  const StoreView s = *ViewStore(number);
  const std::uint8_t* d = s.block.data() + index * 5;
  const unsigned offset = d[1] | d[2] << 8, length = d[3] | d[4] << 8;
  if (offset == 0) return {};
  const std::uint8_t* chars = s.block.data() + s.heapStart + d[0] * 65536u + offset;
  return std::string(chars, chars + length);
}

struct ChunkFacts {
  unsigned endOffset, freeBytes, releasedFlag;
};

// Walks the chunk chain and every record. Checks: links, records back to back
// up to endOffset - freeBytes, each in-use record's owner word naming a
// descriptor that points back at it, and no descriptor without its record.
inline ::testing::AssertionResult LayoutHolds(std::int16_t number,
                                              std::vector<ChunkFacts>* chunks = nullptr) {
  auto s = ViewStore(number);
  if (!s) return ::testing::AssertionFailure() << "store " << number << " has no block";
  const std::uint8_t* b = s->block.data();
  auto word = [&](std::size_t at) { return unsigned(b[at] | b[at + 1] << 8); };
  std::ostringstream faults;
  std::vector<int> seen(s->slotCount, 0);
  std::size_t chunk = s->heapStart;
  for (unsigned n = 0; chunk != 0; ++n) {
    if (chunk != s->heapStart + n * 65536u || chunk + 10 > s->block.size()) {
      faults << "chunk " << n << " at " << chunk << "; ";
      break;
    }
    const unsigned end = word(chunk), free = word(chunk + 2);
    if (chunks != nullptr) chunks->push_back({end, free, b[chunk + 8]});
    // A put always leaves at least one byte free.
    if (free == 0 || free + 10 > end || chunk + end > s->block.size()) {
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

inline unsigned TotalFree(const std::vector<ChunkFacts>& chunks) {
  unsigned total = 0;
  for (const ChunkFacts& c : chunks) total += c.freeBytes;
  return total;
}

// Every store released before and after each test: the table is process-wide.
class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ReleaseStores(), 0); }
  void TearDown() override { ReleaseStores(); }
};

}  // namespace grpaudit::testing

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "store_checks.h"

namespace grpaudit {
namespace {

using testing::BlockBytes;
using testing::ChunkEnds;
using testing::ChunkFacts;
using testing::LayoutHolds;
using testing::SetUpStore;
using testing::StoredValue;
using testing::TotalFree;

// The heap start for `count` + 1 elements: table, work area, the clear's
// extra word, then alignment to 16.
std::int32_t HeapStart(int count) {
  // For count 5000 this gives 5001 * 5 + 256 = 25261. The next line makes that 25262 cleared bytes
  // and rounds up to 25264, the heap start the newsgroup test expects. Tests add a heap size to
  // this result to get a budget with exactly that much room for chunks.
  const int tableAndWork = (count + 1) * 5 + 256;
  return ((tableAndWork / 2 + 1) * 2 + 15) / 16 * 16;
}

TEST(StoreControlTest, ChecksInOrderAndRejectsBudgetsItCannotHandle) {
  struct Case {
    std::int16_t function;
    std::int32_t budget;
    std::int16_t count, status;
  } cases[] = {
      {0, 1000, 10, -1},  // function codes outside 1-8, unsigned
      {9, 1000, 10, -1},
      {-1, 1000, 10, -1},
      {1, 0, 10, 6},
      {1, -1, 10, 7},       // negative
      {1, 1048561, 10, 7},  // over 65,535 units
      {1, 1048560, 10, 0},
      {1, 70000, 13049, 0},  // count limits
      {1, 70000, 13050, 7},
      {1, 70000, -1, 7},
      {1, 261, 0, 7},  // table and work area not below
                       // the budget
      {1, 262, 0, 7},  // passes that check, but no room for a chunk
      {1, 273, 0, 0},  // one 16-byte chunk
  };
  for (const Case& c : cases) {
    StringStore store;
    EXPECT_EQ(StoreControl(store, c.function, c.budget, c.count).status, c.status)
        << c.function << " " << c.budget << " " << c.count;
    if (c.status == 0) {
      EXPECT_TRUE(LayoutHolds(store));
    } else if (c.status == 7 && c.budget > 0 && c.budget <= 1048560) {
      // The block was obtained and stays until function 5, but takes no puts.
      EXPECT_EQ(StorePut(store, 0, "x"), 3);
      EXPECT_FALSE(BlockBytes(store).empty());
      EXPECT_EQ(StoreControl(store, kStoreReleaseAll, 0, 0).status, 0);
      EXPECT_TRUE(BlockBytes(store).empty());
    }
  }
}

// The budget counts every chunk; the chain holds the first, and each next
// one is laid out when the puts reach it.
TEST(StoreControlTest, SetUpLaysOutTheNewsgroupStore) {
  StringStore store;
  std::int32_t freeBytes = 0;
  ASSERT_EQ(SetUpStore(store, 1048560, 5000, &freeBytes), 0);
  const store::StoreSlot& s = store.Slot();
  EXPECT_EQ(s.blockUnits, 65535);
  EXPECT_EQ(s.slotCount, 5001);
  EXPECT_EQ(s.heapStart, 25264u);
  EXPECT_EQ(freeBytes, 15 * 65525 + 40246);  // 15 full chunks and a rest of 40,256 bytes
  std::vector<ChunkFacts> chunks;
  ASSERT_TRUE(LayoutHolds(store, &chunks));
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].endOffset, 65535u);
  EXPECT_EQ(chunks[0].freeBytes, 65525u);
  const std::uint8_t* b = BlockBytes(store).data();
  for (std::size_t i = 0; i < 25262; ++i) ASSERT_EQ(b[i], 0) << i;

  // A value of the longest length fills a chunk: each one lays out the next.
  const std::string longest(kLongestElement, 'x');
  for (std::int16_t e = 1; e <= 15; ++e) ASSERT_EQ(StorePut(store, e, longest), 0) << e;
  chunks.clear();
  ASSERT_TRUE(LayoutHolds(store, &chunks));
  ASSERT_EQ(chunks.size(), 15u);
  EXPECT_EQ(StorePut(store, 16, longest), 10);  // the rest is too small for it
  chunks.clear();
  ASSERT_TRUE(LayoutHolds(store, &chunks));
  ASSERT_EQ(chunks.size(), 16u);
  for (int n = 0; n < 15; ++n) {
    EXPECT_EQ(chunks[n].endOffset, 65535u);
    EXPECT_EQ(chunks[n].freeBytes, 1u);
  }
  EXPECT_EQ(chunks[15].endOffset, 40256u);
  EXPECT_EQ(chunks[15].freeBytes, 40246u);
  EXPECT_EQ(TotalFree(chunks) + 15 * (kLongestElement + 3), static_cast<unsigned>(freeBytes));
  ASSERT_EQ(StorePut(store, 16, std::string(40242, 'y')), 0);
  EXPECT_EQ(StoredValue(store, 16), std::string(40242, 'y'));
  // The chain's back links: the first names the block's start.
  EXPECT_EQ(b[s.heapStart + 6] | b[s.heapStart + 7] << 8, 0);
  for (std::size_t n = 1; n < 16; ++n) {
    const std::size_t chunk = s.heapStart + n * 65536;
    EXPECT_EQ((b[chunk + 6] | b[chunk + 7] << 8) * 16u, chunk - 65536) << n;
  }
}

TEST(StoreControlTest, ReleaseGivesBackTheBlock) {
  StringStore store;
  // Release must succeed with nothing to give back, so callers need not track whether set-up ever
  // happened.
  EXPECT_EQ(StoreControl(store, kStoreReleaseAll, 0, 0).status, 0);  // nothing set up
  EXPECT_TRUE(BlockBytes(store).empty());
  ASSERT_EQ(SetUpStore(store, 4000, 10), 0);
  ASSERT_EQ(StorePut(store, 1, "x"), 0);
  EXPECT_EQ(StoreControl(store, kStoreReleaseAll, 0, 0).status, 0);
  EXPECT_TRUE(BlockBytes(store).empty());
  EXPECT_EQ(StorePut(store, 1, "x"), 3);
  EXPECT_EQ(StoreGet(store, 1, 4).status, 3);
}

TEST(StorePutGetTest, Indexes) {
  StringStore store;
  ASSERT_EQ(SetUpStore(store, 1048560, 5000), 0);
  struct Case {
    std::int16_t index, status;
  } cases[] = {{5000, 0}, {0, 0}, {5001, 8}, {-1, 8}, {-32768, 8}};
  // Count 5000 makes 5001 elements, 0 to 5000, so 5001 is the first index out of range. Put and
  // fetch must agree on the status for each index.
  for (const Case& c : cases) {
    EXPECT_EQ(StorePut(store, c.index, "alt.test"), c.status) << c.index;
    const StoreFetch f = StoreGet(store, c.index, 10);
    EXPECT_EQ(f.status, c.status) << c.index;
    if (c.status == 0) {
      EXPECT_EQ(f.text, "alt.test  ");
    }
  }
  // A store never set up takes nothing.
  StringStore none;
  EXPECT_EQ(StorePut(none, 1, "alt.test"), 3);
  EXPECT_EQ(StoreGet(none, 1, 10).status, 3);
}

TEST(StorePutGetTest, FetchWidths) {
  StringStore store;
  ASSERT_EQ(SetUpStore(store, 4000, 10), 0);
  ASSERT_EQ(StorePut(store, 1, "comp.sources"), 0);
  ASSERT_EQ(StorePut(store, 2, "was here"), 0);
  // Element 2 held a value first, so its fetches must look exactly like those of element 3, which
  // never had one.
  ASSERT_EQ(StorePut(store, 2, ""), 0);  // emptied
  struct Case {
    std::int16_t index;
    std::size_t width;
    std::int32_t length;
    std::string text;
  } cases[] = {
      {1, 0, 12, ""},      // empty buffer: stored length, no copy
      {1, 5, 5, "comp."},  // narrow
      {1, 12, 12, "comp.sources"},
      {1, 20, 12, "comp.sources        "},  // filled with blanks
      {2, 6, 0, "      "},                  // emptied element
      {2, 0, 0, ""},
      {3, 4, 0, "    "},  // never stored
  };
  for (const Case& c : cases) {
    const StoreFetch f = StoreGet(store, c.index, c.width);
    EXPECT_EQ(f.status, 0);
    // The length is the number of characters copied, without the blanks; only width 0 reports the
    // full stored length.
    EXPECT_EQ(f.length, c.length) << c.index << " " << c.width;
    EXPECT_EQ(f.text, c.text) << c.index << " " << c.width;
  }
  EXPECT_TRUE(LayoutHolds(store));
}

TEST(StorePutGetTest, RecordMustLeaveAByteFree) {
  // One chunk of each kind: a full 65,536-byte chunk, and a short one of 112.
  struct Case {
    std::int32_t heap;
    std::size_t length;
    std::int16_t status;
  } cases[] = {
      {65536, 65521, 0},   // longest string any chunk takes
      {65536, 65522, 10},  // needed would equal freeBytes
      {112, 98, 0},
      {112, 99, 10},
  };
  for (const Case& c : cases) {
    StringStore store;
    std::int32_t freeBytes = 0;
    ASSERT_EQ(SetUpStore(store, HeapStart(4) + c.heap, 4, &freeBytes), 0);
    EXPECT_EQ(StorePut(store, 1, std::string(c.length, 'n')), c.status)
        << c.heap << " " << c.length;
    std::vector<ChunkFacts> chunks;
    ASSERT_TRUE(LayoutHolds(store, &chunks));
    ASSERT_EQ(chunks.size(), 1u);
    // A refused put must leave the free count as set-up reported it.
    EXPECT_EQ(chunks[0].freeBytes, c.status == 0 ? 1u : static_cast<unsigned>(freeBytes));
    EXPECT_EQ(StoredValue(store, 1).size(), c.status == 0 ? c.length : 0u);
  }
}

// Random puts and fetches against a map, on stores small enough that
// compaction runs often and puts fail with 10. GRPAUDIT_STORE_STEPS scales the
// run (default 1: a few thousand steps).
TEST(StoreModelTest, RandomOperationsMatchAMap) {
  struct Config {
    const char* name;
    std::int16_t count;
    std::int32_t heap;
    int steps;
    std::size_t shortMax;  // most strings are 0..shortMax long
    bool nearChunkLimit;   // and some are 60,000..65,523 long
  } configs[] = {
      {"one small chunk", 40, 512, 4000, 60, false},
      {"two full chunks and a rest", 12, 2 * 65536 + 4096, 600, 2000, true},
  };
  long scale = 1;
  if (const char* env = std::getenv("GRPAUDIT_STORE_STEPS")) scale = std::max(1L, std::atol(env));

  for (const Config& config : configs) {
    SCOPED_TRACE(config.name);
    StringStore store;
    std::mt19937 random(20240611);
    std::int32_t initialFree = 0;
    ASSERT_EQ(SetUpStore(store, HeapStart(config.count) + config.heap, config.count, &initialFree),
              0);
    const std::vector<unsigned> ends = ChunkEnds(store);

    std::map<std::int16_t, std::string> model;
    int failures = 0, compactions = 0;
    for (long step = 0; step < config.steps * scale; ++step) {
      SCOPED_TRACE(step);
      const auto index = static_cast<std::int16_t>(random() % (config.count + 1));
      std::size_t length = random() % (config.shortMax + 1);
      if (random() % 8 == 0) length = 0;
      if (config.nearChunkLimit && random() % 3 == 0) length = 60000 + random() % 5524;
      std::string text(length, ' ');
      for (char& ch : text) ch = static_cast<char>(random() % 256);

      std::vector<ChunkFacts> before;
      ASSERT_TRUE(LayoutHolds(store, &before));
      // A chunk not laid out yet is empty.
      unsigned mostFree = 0;
      for (const ChunkFacts& c : before) mostFree = std::max(mostFree, c.freeBytes);
      for (std::size_t n = before.size(); n < ends.size(); ++n)
        mostFree = std::max(mostFree, ends[n] - 10);

      const std::int16_t status = StorePut(store, index, text);
      ASSERT_TRUE(status == 0 || (status == 10 && !text.empty())) << status;
      if (status == 10) ++failures;
      if (status == 0 && !text.empty() && mostFree <= text.size() + 3) ++compactions;
      if (status == 0 && !text.empty()) {
        model[index] = text;
      } else {
        model.erase(index);
      }

      std::vector<ChunkFacts> after;
      ASSERT_TRUE(LayoutHolds(store, &after));
      // The chain only grows, by the chunks a put reached.
      ASSERT_GE(after.size(), before.size());
      ASSERT_LE(after.size(), ends.size());
      for (std::size_t n = 0; n < after.size(); ++n) ASSERT_EQ(after[n].endOffset, ends[n]);
      for (std::int16_t i = 0; i <= config.count; ++i) {
        const auto it = model.find(i);
        const std::string expected = it == model.end() ? "" : it->second;
        ASSERT_EQ(StoredValue(store, i), expected) << "element " << i;
        const std::size_t width = random() % (config.shortMax + 2);
        const StoreFetch f = StoreGet(store, i, width);
        ASSERT_EQ(f.status, 0);
        const std::size_t taken = std::min(width, expected.size());
        ASSERT_EQ(f.length, static_cast<std::int32_t>(width == 0 ? expected.size() : taken));
        ASSERT_EQ(f.text, expected.substr(0, taken) + std::string(width - taken, ' '));
      }
    }
    EXPECT_GT(failures, 0);
    EXPECT_GT(compactions, 0);
  }
}

}  // namespace
}  // namespace grpaudit

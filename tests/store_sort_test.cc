#include "store/store_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "store_checks.h"

namespace grpaudit {
namespace {

using testing::BlockBytes;
using testing::LayoutHolds;
using testing::SetUpStore;
using testing::StoredValue;

// A store, filled and sorted through the same calls the report makes.
class StoreSortTest : public ::testing::Test {
 protected:
  std::int16_t Sort(std::int16_t last, std::int16_t order = 1, std::int16_t keyColumn = 1,
                    std::int32_t keyLength = 0) {
    return StoreSort(store_, last, order, keyColumn, keyLength);
  }

  // `values` as elements 1..n ("" leaves an element without value).
  void Fill(const std::vector<std::string>& values, std::int16_t count = 5000) {
    store_ = StringStore();
    ASSERT_EQ(SetUpStore(store_, 1048560, count), 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
      ASSERT_EQ(StorePut(store_, static_cast<std::int16_t>(i + 1), values[i]), 0);
    }
  }

  std::vector<std::string> Stored(std::size_t n) const {
    std::vector<std::string> values;
    for (std::size_t i = 1; i <= n; ++i)
      values.push_back(StoredValue(store_, static_cast<std::int16_t>(i)));
    return values;
  }

  StringStore store_;
};

// The key of `value`, as the sort reads it.
std::string KeyOf(const std::string& value, std::size_t keyColumn, std::size_t keyLength) {
  const std::size_t offset = keyColumn > 1 ? keyColumn - 1 : 0;
  if (value.size() <= offset) return {};
  return value.substr(offset, keyLength == 0 ? std::string::npos : keyLength);
}

// Unsigned byte order, a prefix first.
int CompareBytes(const std::string& a, const std::string& b) {
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The partition steps as first written: the left part always first, with an
// unbounded stack of upper bounds. Sorts positions 1..last of `items` (ids)
// by `compare` on ids; returns the stack's peak.
int ReferenceSort(std::vector<int>& items, int last, const std::function<int(int, int)>& compare) {
  auto cmp = [&](int x, int y) { return x == y ? 0 : compare(items[x], items[y]); };
  std::vector<int> pending{last + 1};
  int peak = 1, lo = 1;
  while (!pending.empty()) {
    const int hi = pending.back();
    const int n = hi - lo;
    if (n >= 3) {
      const int p = (lo + hi - 1) / 2;
      int i = lo - 1, j = hi;
      for (;;) {
        if (++i == j) break;
        if (cmp(i, p) <= 0) continue;
        do --j;
        while (j != i && cmp(j, p) >= 0);
        if (j == i) break;
        std::swap(items[i], items[j]);
      }
      const int f = i > p ? i - 1 : i;
      std::swap(items[p], items[f]);
      pending.push_back(f);
      peak = std::max(peak, static_cast<int>(pending.size()));
      continue;
    }
    if (n == 2 && cmp(lo, lo + 1) > 0) std::swap(items[lo], items[lo + 1]);
    lo = pending.back() + 1;
    pending.pop_back();
  }
  return peak;
}

// What the reference makes of `values` with the given key and order.
std::vector<std::string> ReferenceOrder(const std::vector<std::string>& values, int order,
                                        std::size_t keyColumn, std::size_t keyLength,
                                        int* peak = nullptr) {
  std::vector<int> items(values.size() + 1);
  for (std::size_t i = 0; i < items.size(); ++i) items[i] = static_cast<int>(i);
  const int depth = ReferenceSort(items, static_cast<int>(values.size()), [&](int a, int b) {
    const int c = CompareBytes(KeyOf(values[a - 1], keyColumn, keyLength),
                               KeyOf(values[b - 1], keyColumn, keyLength));
    return order == 2 ? -c : c;
  });
  if (peak != nullptr) *peak = depth;
  std::vector<std::string> sorted;
  for (std::size_t k = 1; k < items.size(); ++k) sorted.push_back(values[items[k] - 1]);
  return sorted;
}

TEST_F(StoreSortTest, FiveNamesInEveryArrangement) {
  const std::vector<std::string> ascending = {"alt.2600", "alt.Test", "alt.test", "alt.test.misc",
                                              "comp.lang"};
  std::vector<std::string> names = ascending;
  int arrangements = 0;
  do {
    for (std::int16_t order : {1, 2}) {
      Fill(names);
      ASSERT_EQ(Sort(5, order, 1, 13), 0);  // the report's call: the longest name's length
      std::vector<std::string> expected = ascending;
      if (order == 2) std::reverse(expected.begin(), expected.end());
      ASSERT_EQ(Stored(5), expected) << ::testing::PrintToString(names) << " order " << order;
      ASSERT_TRUE(LayoutHolds(store_));
    }
    ++arrangements;
  } while (std::next_permutation(names.begin(), names.end()));
  EXPECT_EQ(arrangements, 120);
}

TEST_F(StoreSortTest, LeavesElementZeroAndThoseAboveLastAlone) {
  const std::vector<std::string> names = {"e", "d", "c", "b", "a", "z", "y"};
  for (std::int16_t last : {0, 1, 2, 5}) {
    Fill(names, 20);
    ASSERT_EQ(StorePut(store_, 0, "zero"), 0);
    const std::span<const std::uint8_t> block = BlockBytes(store_);
    const std::vector<std::uint8_t> before(block.begin(), block.end());
    ASSERT_EQ(Sort(last), 0);
    const std::vector<std::uint8_t> after(block.begin(), block.end());
    if (last <= 1) {
      EXPECT_EQ(before, after) << last;  // nothing moves, not even an owner word
    }
    for (std::size_t at = 0; at < 5; ++at) EXPECT_EQ(after[at], before[at]) << "element 0";
    for (std::size_t at = (last + 1) * 5u; at < 21 * 5u; ++at) {
      EXPECT_EQ(after[at], before[at]) << "last " << last << " byte " << at;
    }
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.begin() + last);
    EXPECT_EQ(Stored(names.size()), expected) << last;
    EXPECT_EQ(StoredValue(store_, 0), "zero");
    EXPECT_TRUE(LayoutHolds(store_));
  }
}

TEST_F(StoreSortTest, RejectsWhatItCannotSort) {
  EXPECT_EQ(Sort(3), 3);  // no block
  Fill({"b", "a", "c"}, 3);
  EXPECT_EQ(Sort(4), 8);  // beyond the table
  EXPECT_EQ(Stored(3), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(Sort(3), 0);
  EXPECT_EQ(Stored(3), (std::vector<std::string>{"a", "b", "c"}));
}

// Random names (any byte, duplicates, elements without value) under several
// keys: the keys come out in std::sort's order, and the whole arrangement
// is the one the partition steps give.
TEST_F(StoreSortTest, RandomPermutationsMatchStdSortAndThePartitionSteps) {
  struct Key {
    std::int16_t order, column;
    std::int32_t length;
  } keys[] = {{1, 1, 0}, {2, 1, 0}, {1, 0, 0}, {1, 3, 0}, {1, 1, 2}, {2, 2, 1}, {1, 1, -1}};
  // From round 40 on, the values share up to 20 first bytes and end in a
  // few of NUL, 'a' and 0xFF: keys that differ only at and after their 8th
  // and 16th bytes, or only in a NUL against their end.
  const std::string shared = "alt.binaries.pictures";
  std::mt19937 random(4242);
  for (int round = 0; round < 60; ++round) {
    const std::size_t n = 1 + random() % (round < 20 ? 12 : 400);
    std::vector<std::string> values(n);
    for (std::string& v : values) {
      if (round < 40) {
        v.resize(random() % 6);
        for (char& c : v)
          c = static_cast<char>(random() % 4 == 0 ? 0x80 + random() % 128 : 'a' + random() % 3);
        continue;
      }
      v = shared.substr(0, 6 + random() % 15);
      for (std::size_t tail = random() % 4; tail > 0; --tail) v.push_back("\0a\xFF"[random() % 3]);
    }
    for (const Key& key : keys) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " key " << key.order << "/"
                                        << key.column << "/" << key.length);
      Fill(values);
      ASSERT_EQ(Sort(static_cast<std::int16_t>(n), key.order, key.column, key.length), 0);
      const std::vector<std::string> got = Stored(n);
      const std::size_t keyLength = key.length > 0 ? static_cast<std::size_t>(key.length) : 0;
      std::vector<std::string> gotKeys, wantKeys;
      for (const std::string& v : got) gotKeys.push_back(KeyOf(v, key.column, keyLength));
      for (const std::string& v : values) wantKeys.push_back(KeyOf(v, key.column, keyLength));
      std::sort(wantKeys.begin(), wantKeys.end(), [&](const std::string& a, const std::string& b) {
        return key.order == 2 ? CompareBytes(a, b) > 0 : CompareBytes(a, b) < 0;
      });
      ASSERT_EQ(gotKeys, wantKeys);
      ASSERT_EQ(got, ReferenceOrder(values, key.order, key.column, keyLength));
      ASSERT_TRUE(LayoutHolds(store_));
    }
  }
}

TEST_F(StoreSortTest, CompactionAfterASortMovesTheRightDescriptors) {
  // One short chunk, so that a later put must compact it.
  ASSERT_EQ(SetUpStore(store_, 368 + 400, 20), 0);  // 390 free bytes
  std::vector<std::string> values = {"kilo",  "alfa", "juliett", "echo",  "hotel",
                                     "bravo", "golf", "delta",   "india", "charlie"};
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(StorePut(store_, static_cast<std::int16_t>(i + 1), values[i] + "-old"), 0);
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(StorePut(store_, static_cast<std::int16_t>(i + 1), values[i]), 0);
  }
  ASSERT_EQ(StorePut(store_, 3, ""), 0);  // released records before and between the live ones
  values[2] = "";
  ASSERT_EQ(Sort(static_cast<std::int16_t>(values.size())), 0);
  ASSERT_TRUE(LayoutHolds(store_));
  std::sort(values.begin(), values.end());
  ASSERT_EQ(Stored(values.size()), values);

  const std::string big(300, 'x');
  ASSERT_EQ(StorePut(store_, 15, big), 0);  // fits only after compaction
  ASSERT_TRUE(LayoutHolds(store_));
  EXPECT_EQ(Stored(values.size()), values);
  EXPECT_EQ(StoredValue(store_, 15), big);
}

std::vector<std::string> Numbered(int n, const std::function<int(int)>& rank) {
  std::vector<std::string> names;
  char text[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(text, sizeof text, "alt.group.%05d", rank(i));
    names.push_back(text);
  }
  return names;
}

// An input on which the middle pivot keeps being the greatest key, so that
// the left part is all but the whole range: McIlroy's adversary, run against
// the reference steps, fixes values only as the comparisons need them
// (unfixed values count as smaller than every fixed one).
std::vector<std::string> Adversarial(int n) {
  const int gas = -1;
  std::vector<int> value(n + 1, gas);
  int next = n, candidate = -1;
  std::vector<int> items(n + 1);
  for (int i = 0; i <= n; ++i) items[i] = i;
  ReferenceSort(items, n, [&](int x, int y) {
    if (value[x] == gas && value[y] == gas) value[x == candidate ? x : y] = next--;
    if (value[x] == gas) {
      candidate = x;
    } else if (value[y] == gas) {
      candidate = y;
    }
    return value[x] < value[y] ? -1 : (value[x] > value[y] ? 1 : 0);
  });
  return Numbered(n, [&](int i) { return value[i + 1] + 1; });
}

// The sort keeps its pending ranges in a fixed stack; inputs that would
// need hundreds of entries sorting the left part first still sort right
// (the sanitizer build catches any overflow).
TEST_F(StoreSortTest, StackStaysShallowOnAnyInput) {
  constexpr int n = 5000;
  struct Case {
    const char* name;
    std::vector<std::string> values;
    bool deepLeftFirst;  // sorting the left part first would need over 503 ranges
  } cases[] = {
      {"sorted", Numbered(n, [](int i) { return i; }), false},
      {"reverse sorted", Numbered(n, [](int i) { return n - i; }), false},
      {"all equal", Numbered(n, [](int) { return 7; }), true},
      {"two values", Numbered(n, [](int i) { return i % 2; }), true},
      {"adversarial", Adversarial(n), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(c.values);
    ASSERT_EQ(Sort(n), 0);
    int referencePeak = 0;
    EXPECT_EQ(Stored(n), ReferenceOrder(c.values, 1, 1, 0, &referencePeak));
    EXPECT_TRUE(LayoutHolds(store_));
    if (c.deepLeftFirst) {
      EXPECT_GT(referencePeak, 503);
    }
  }
}

}  // namespace
}  // namespace grpaudit

#include "logscan/group_collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "failure/failure.h"
#include "fakes.h"
#include "log_fixtures.h"
#include "logscan/group_index.h"
#include "logscan/same_bytes.h"
#include "report/fetch_group.h"
#include "run_phase.h"
#include "store/string_store.h"

namespace grpaudit {
namespace {

using testing::Harness;
using testing::RunPhase;

// The look-up exactly as a search of the stored names one by one does it.
class OneByOneCollection {
 public:
  explicit OneByOneCollection(StringStore& store) : store_(store) {}

  std::int16_t FindOrAddGroup(const std::string& name) {
    for (std::int16_t element = 1; element <= counts_.count; ++element) {
      if (FetchGroup(store_, counts_, element) == name) return element;
    }
    const auto element = static_cast<std::int16_t>(counts_.count + 1);
    counts_.maxNameLength =
        std::max<std::int32_t>(counts_.maxNameLength, static_cast<std::int32_t>(name.size()));
    const std::int16_t status = StorePut(store_, element, name);
    if (status != 0) throw Failure::Service(status, element);
    counts_.count = element;
    return element;
  }
  const GroupCounts& Counts() const { return counts_; }

 private:
  StringStore& store_;
  GroupCounts counts_;
};

TEST(GroupCollectionTest, KeepsEachExactNameOnceInFirstMetOrder) {
  StringStore store = testing::NewsgroupStore();
  GroupCollection groups(store);
  EXPECT_EQ(groups.LastElement(), 1);
  const struct {
    const char* name;
    std::int16_t element, count;
    std::int32_t maxNameLength;
  } steps[] = {
      {"alt.test", 1, 1, 8}, {"ALT.TEST", 2, 2, 8},           {"alt", 3, 3, 8},
      {"alt.test", 1, 3, 8}, {"comp.sources.unix", 4, 4, 17}, {"alt", 3, 4, 17},
      {"alt te", 5, 5, 17},  {"ALT.TEST", 2, 5, 17},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(groups.FindOrAddGroup(s.name), s.element);
    EXPECT_EQ(groups.LastElement(), s.element);
    EXPECT_EQ(groups.Counts().count, s.count);
    EXPECT_EQ(groups.Counts().maxNameLength, s.maxNameLength);
  }
  const std::vector<std::string> stored = {"alt.test", "ALT.TEST", "alt", "comp.sources.unix",
                                           "alt te"};
  for (std::int16_t e = 1; e <= 5; ++e)
    EXPECT_EQ(FetchGroup(store, groups.Counts(), e), stored[e - 1]);
}

// The index against the one-by-one search on the same names: the element
// and the counts after every name, and the stores' contents at the end.
TEST(GroupCollectionTest, IndexGivesWhatTheOneByOneSearchGives) {
  std::mt19937 random(11);
  std::vector<std::string> pool;
  for (int i = 0; i < 300; ++i) {
    std::string name = "grp" + std::to_string(i % 150);
    if (i % 3 == 0) name += ".sub";
    if (i % 7 == 0) name[0] = 'G';
    if (i % 50 == 0) name += std::string(40 + i, 'x');  // widens the fetch now and then
    pool.push_back(name);
  }
  StringStore indexedStore = testing::NewsgroupStore();
  StringStore referenceStore = testing::NewsgroupStore();
  GroupCollection indexed(indexedStore);
  OneByOneCollection reference(referenceStore);
  for (int i = 0; i < 4000; ++i) {
    // Most names come from a few dozen, so repeats dominate.
    const std::size_t pick = random() % 4 == 0 ? random() % pool.size() : random() % 30;
    ASSERT_EQ(indexed.FindOrAddGroup(pool[pick]), reference.FindOrAddGroup(pool[pick])) << i;
    ASSERT_EQ(indexed.Counts().count, reference.Counts().count) << i;
    ASSERT_EQ(indexed.Counts().maxNameLength, reference.Counts().maxNameLength) << i;
  }
  for (std::int16_t e = 1; e <= indexed.Counts().count; ++e) {
    ASSERT_EQ(FetchGroup(indexedStore, indexed.Counts(), e),
              FetchGroup(referenceStore, reference.Counts(), e))
        << e;
  }
}

// The index reads names a word at a time, the last word overlapping: a name
// that differs from a recorded one in any single byte, at any length, must
// not be taken for it.
// The index rejects most other names by their hash, so a compare that
// missed a byte would show only on the rare names whose hashes agree: it is
// tried here on its own, at every length and every byte.
TEST(GroupIndexTest, TheCompareSeesEveryByteAtEveryLength) {
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string name(length, 'a');
    ASSERT_TRUE(SameShortBytes(std::string(length, 'a').data(), name)) << length;
    for (std::size_t at = 0; at < length; ++at) {
      std::string other = name;
      other[at] = 'b';
      EXPECT_FALSE(SameShortBytes(other.data(), name)) << length << "/" << at;
    }
  }
}

TEST(GroupIndexTest, NamesDifferingInOneByteAreDifferent) {
  GroupIndex index;
  std::vector<std::string> names;
  for (std::size_t length = 1; length <= 33; ++length) {
    const std::string base(length, 'a');
    names.push_back(base);
    for (std::size_t at = 0; at < length; ++at) {
      std::string variant = base;
      variant[at] = 'b';
      names.push_back(variant);
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(index.Find(names[i]), 0) << names[i];
    index.Add(names[i], static_cast<std::int16_t>(i + 1));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(index.Find(names[i]), static_cast<std::int16_t>(i + 1)) << names[i];
    EXPECT_EQ(index.Name(static_cast<std::int16_t>(i + 1)), names[i]);
  }
  EXPECT_EQ(index.Find(std::string(34, 'a')), 0);
  EXPECT_EQ(index.Find(""), 0);
}

// Names from strangers may be chosen to collide: a hash that let a few
// bytes of a name go unheard would put all of these into one run of slots,
// so that every look-up read thousands of them. The slot a look-up begins
// at comes from the hash's low bits, and they must spread whatever keys an
// index draws (a single multiply-and-fold left them clustered for about one
// draw in fifteen), wherever in the name the bytes differ.
TEST(GroupIndexTest, NamesDifferingInTwoBytesSpreadOutWhateverTheKeys) {
  const std::string base = "alt.binaries.group.XY";
  for (const std::size_t at : {std::size_t{0}, std::size_t{9}, base.size() - 2}) {
    std::vector<std::string> names;
    for (int x = 0; x < 100; ++x) {
      for (int y = 0; y < 50; ++y) {
        std::string name = base;
        name[at] = static_cast<char>('!' + x);
        name[at + 1] = static_cast<char>('0' + y);
        names.push_back(name);
      }
    }
    for (int draw = 0; draw < 30; ++draw) {
      GroupIndex index;
      std::vector<bool> used(16384);
      std::size_t distinct = 0;
      for (const std::string& name : names) {
        const std::uint32_t slot = index.Hash(name) & (used.size() - 1);
        distinct += !used[slot];
        used[slot] = true;
      }
      // 5,000 names into 16,384 slots: about 4,300 distinct with a good hash.
      ASSERT_GT(distinct, 4000u) << "bytes " << at << ", draw " << draw;
      if (draw == 0) {
        for (std::size_t i = 0; i < names.size(); ++i) {
          index.Add(names[i], static_cast<std::int16_t>(i + 1));
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
          ASSERT_EQ(index.Find(names[i]), static_cast<std::int16_t>(i + 1));
        }
      }
    }
  }
}

// The keys come from the run, not the build: names chosen against one
// index's hash are no worse than any others for the next. Two indexes that
// agreed on all of these would have fixed keys.
TEST(GroupIndexTest, EachIndexHashesWithKeysOfItsOwn) {
  GroupIndex first;
  GroupIndex second;
  int same = 0;
  for (int length = 0; length <= 40; ++length) {
    const std::string name(static_cast<std::size_t>(length), 'n');
    same += first.Hash(name) == second.Hash(name);
  }
  EXPECT_LT(same, 3);
}

std::string Numbered(int n) { return "news.group." + std::to_string(n); }

TEST(GroupCollectionTest, FiveThousandNamesFitAndTheNextNewOneEndsTheRun) {
  Harness h;
  StringStore store = testing::NewsgroupStore();
  GroupCollection groups(store);
  for (int n = 1; n <= 5000; ++n) groups.FindOrAddGroup(Numbered(n));
  EXPECT_EQ(groups.Counts().count, 5000);
  EXPECT_EQ(groups.FindOrAddGroup(Numbered(17)), 17);  // a repeat still works
  EXPECT_EQ(FetchGroup(store, groups.Counts(), 5000), Numbered(5000));

  EXPECT_EQ(RunPhase(h.state, [&] { groups.FindOrAddGroup("one.more"); }), kExitFailure);
  EXPECT_EQ(h.ErrorRow(22), "ECode error: 8, Element: 5001");
  EXPECT_TRUE(h.display.bells.empty());
  EXPECT_EQ(groups.Counts().count, 5000);
}

TEST(GroupCollectionTest, TheLongestNameAStoreCanHoldAndOneMore) {
  {
    StringStore store = testing::NewsgroupStore();
    GroupCollection groups(store);
    groups.FindOrAddGroup("alt.test");
    const std::string longest(65521, 'n');
    groups.FindOrAddGroup(longest);
    EXPECT_EQ(groups.Counts().maxNameLength, 65521);
    EXPECT_EQ(FetchGroup(store, groups.Counts(), 2), longest);
    EXPECT_EQ(groups.FindOrAddGroup("alt.test"), 1);
  }
  {
    Harness h;
    StringStore store = testing::NewsgroupStore();
    GroupCollection groups(store);
    groups.FindOrAddGroup("alt.test");
    EXPECT_EQ(RunPhase(h.state, [&] { groups.FindOrAddGroup(std::string(65522, 'n')); }),
              kExitFailure);
    EXPECT_EQ(h.ErrorRow(22), "ECode error: 10, Element: 2");
    EXPECT_EQ(groups.Counts().maxNameLength, 65522);  // widened before the put
    EXPECT_EQ(groups.Counts().count, 1);
  }
}

}  // namespace
}  // namespace grpaudit

#include "logscan/group_collection.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fakes.h"
#include "log_fixtures.h"
#include "logscan/group_index.h"

namespace grpaudit {
namespace {

using testing::ErrorRow;
using testing::Harness;
using testing::RunPhase;

void Collect(ProgramState& state, const std::string& name) {
  state.candidateName = name;
  FindOrAddGroup(state);
}

// The look-up exactly as a search of the stored names one by one does it.
void FindOrAddOneByOne(ProgramState& state) {
  const std::int16_t limit = state.groupCount;
  for (state.Element = 1; state.Element <= limit; ++state.Element) {
    FetchGroup(state);
    if (state.candidateName == state.storedName) break;
  }
  if (state.Element > state.groupCount) {
    state.storedName = state.candidateName;
    AppendGroup(state);
    state.groupCount = state.Element;
  }
}

std::string Fetched(ProgramState& state, std::int16_t element) {
  state.Element = element;
  FetchGroup(state);
  return state.storedName;
}

TEST(GroupCollectionTest, KeepsEachExactNameOnceInFirstMetOrder) {
  Harness h;
  testing::SetUpNewsgroupStore(h.state);
  h.state.Element = 1;
  const struct {
    const char* name;
    std::int16_t element, groupCount;
    std::int32_t maxNameLength;
  } steps[] = {
      {"alt.test", 1, 1, 8}, {"ALT.TEST", 2, 2, 8},           {"alt", 3, 3, 8},
      {"alt.test", 1, 3, 8}, {"comp.sources.unix", 4, 4, 17}, {"alt", 3, 4, 17},
      {"alt te", 5, 5, 17},  {"ALT.TEST", 2, 5, 17},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    Collect(h.state, s.name);
    EXPECT_EQ(h.state.Element, s.element);
    EXPECT_EQ(h.state.groupCount, s.groupCount);
    EXPECT_EQ(h.state.maxNameLength, s.maxNameLength);
  }
  const std::vector<std::string> stored = {"alt.test", "ALT.TEST", "alt", "comp.sources.unix",
                                           "alt te"};
  for (std::int16_t e = 1; e <= 5; ++e) EXPECT_EQ(Fetched(h.state, e), stored[e - 1]);
}

// The index against the one-by-one search on the same names: every field
// after every name, and the stores' contents at the end.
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
  Harness indexed, reference;
  testing::SetUpNewsgroupStore(indexed.state, 1);
  testing::SetUpNewsgroupStore(reference.state, 2);
  for (int i = 0; i < 4000; ++i) {
    // Most names come from a few dozen, so repeats dominate.
    const std::size_t pick = random() % 4 == 0 ? random() % pool.size() : random() % 30;
    indexed.state.candidateName = reference.state.candidateName = pool[pick];
    FindOrAddGroup(indexed.state);
    FindOrAddOneByOne(reference.state);
    const ProgramState& a = indexed.state;
    const ProgramState& b = reference.state;
    ASSERT_EQ(a.Element, b.Element) << i;
    ASSERT_EQ(a.groupCount, b.groupCount) << i;
    ASSERT_EQ(a.maxNameLength, b.maxNameLength) << i;
    ASSERT_EQ(a.storedName, b.storedName) << i;
    ASSERT_EQ(a.fetchedLength, b.fetchedLength) << i;
    ASSERT_EQ(a.ECode, b.ECode) << i;
  }
  for (std::int16_t e = 1; e <= indexed.state.groupCount; ++e) {
    ASSERT_EQ(Fetched(indexed.state, e), Fetched(reference.state, e)) << e;
  }
}

// The index reads names a word at a time, the last word overlapping: a name
// that differs from a recorded one in any single byte, at any length, must
// not be taken for it.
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

std::string Numbered(int n) { return "news.group." + std::to_string(n); }

TEST(GroupCollectionTest, FiveThousandNamesFitAndTheNextNewOneEndsTheRun) {
  Harness h;
  testing::SetUpNewsgroupStore(h.state);
  for (int n = 1; n <= 5000; ++n) Collect(h.state, Numbered(n));
  EXPECT_EQ(h.state.groupCount, 5000);
  Collect(h.state, Numbered(17));  // a repeat still works
  EXPECT_EQ(h.state.Element, 17);
  EXPECT_EQ(Fetched(h.state, 5000), Numbered(5000));

  const testing::PhaseEnd end = RunPhase(h.state, [](ProgramState& s) { Collect(s, "one.more"); });
  EXPECT_FALSE(end.returned);
  EXPECT_EQ(end.status, kExitFailure);
  EXPECT_EQ(ErrorRow(h, 22), "ECode error: 8, Element: 5001");
  EXPECT_TRUE(h.display.bells.empty());
  EXPECT_EQ(h.state.groupCount, 5000);
}

TEST(GroupCollectionTest, TheLongestNameAStoreCanHoldAndOneMore) {
  {
    Harness h;
    testing::SetUpNewsgroupStore(h.state);
    Collect(h.state, "alt.test");
    const std::string longest(65521, 'n');
    Collect(h.state, longest);
    EXPECT_EQ(h.state.maxNameLength, 65521);
    EXPECT_EQ(Fetched(h.state, 2), longest);
    Collect(h.state, "alt.test");
    EXPECT_EQ(h.state.Element, 1);
  }
  {
    Harness h;
    testing::SetUpNewsgroupStore(h.state);
    Collect(h.state, "alt.test");
    const testing::PhaseEnd end =
        RunPhase(h.state, [](ProgramState& s) { Collect(s, std::string(65522, 'n')); });
    EXPECT_EQ(end.status, kExitFailure);
    EXPECT_EQ(ErrorRow(h, 22), "ECode error: 10, Element: 2");
    EXPECT_EQ(h.state.maxNameLength, 65522);  // widened before the put
    EXPECT_EQ(h.state.groupCount, 1);
  }
}

}  // namespace
}  // namespace grpaudit

/*
 * Checks the report's exact text and what is left on disk when writing it fails. The fixture
 * collects names into a group collection over a string store, WriteReport sorts and writes them,
 * and the file is read back from a directory made for the test. The failing cases go through
 * RunPhase, which turns the exception into an exit status and an error screen whose rows are then
 * compared. Where the heading matters, the fake platform's clock must be set before the write.
 */
#include "report/report_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fakes.h"
#include "log_fixtures.h"
#include "report_fixture.h"
#include "run_phase.h"
#include "shared/group_counts.h"
#include "store/string_store.h"
#include "temp_tree.h"

namespace grpaudit {
namespace {

namespace fs = std::filesystem;
using testing::Entries;
using testing::Harness;
using testing::kEarlier;
using testing::RunPhase;
using testing::TempTree;
using ReportTest = testing::ReportTest;

TEST_F(ReportTest, TheExampleByteForByte) {
  // The two spellings of comp.misc differ in case and are both listed. Capitals sort before small
  // letters, so Comp.Misc comes first.
  Collect({"alt.test", "Comp.Misc", "alt.binaries.x", "comp.misc"});
  h.platform.now = {1996, 11, 30, 9, 41, 7};
  Write("Example Board");
  // "for Example Board" has 17 characters: 40 - 17/2 = 31.5, rounded to the even 32. The title
  // does not follow this rule: its 39 characters would give 20, but it stands at 22.
  const std::string blanks32(32, ' ');
  const std::string expected =
      std::string(22, ' ') + "GRPAUDIT REPORT as of 09:41 on 11-30-96\r\n" + blanks32 +
      "for Example Board\r\n" + blanks32 + std::string(17, '\xCD') + "\r\n" + "\r\n" +
      "wcGATE reported these newsgroups were NOT FOUND in NEWSGROUPS.DAT\r\n" +
      std::string(79, '\xC4') + "\r\n" +
      "Comp.Misc\r\nalt.binaries.x\r\nalt.test\r\ncomp.misc\r\n\r\n<eof>\r\n";
  EXPECT_EQ(Report(), expected);
  EXPECT_EQ(Entries(tree.Root()), std::vector<std::string>{"GRPAUDIT.RPT"});
}

// The names go to the file in pieces; a report of many pieces holds each
// name once.
TEST_F(ReportTest, AReportOfManyPiecesIsWholeAndHasNoRepeats) {
  std::vector<std::string> names;
  for (int n = 0; n < 4000; ++n) {
    char name[32];
    // The zero padding makes byte order equal number order, so the same list serves as input and
    // as the expected sorted output.
    std::snprintf(name, sizeof name, "alt.binaries.grp.%05d", n);  // 22 characters
    names.push_back(name);
  }
  Collect(names);
  Write("Board");
  const std::vector<std::string> lines = Lines();
  // Must hold before the slice below, which drops six heading lines in front and the blank line
  // and end mark behind.
  ASSERT_EQ(lines.size(), names.size() + 8);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end() - 2), names);
  // Each name takes 22 bytes and a CR LF, 24 in all; then come 2 bytes for the blank line and 7
  // for the end mark. A byte lost or doubled between pieces would change the sum.
  EXPECT_EQ(Report().size(), Report().find("alt.binaries.grp.00000") + 4000 * 24 + 2 + 7);
}

TEST(ReportIndentTest, HalfwayRoundsToEven) {
  const struct {
    std::size_t length;
    std::int16_t indent;
  } cases[] = {{4, 38}, {5, 38}, {7, 36}, {17, 32}, {23, 28}, {34, 23}, {80, 0}};
  // The indent is 40 less half the length, with ties going to the even number: 5 gives 37.5 and so
  // 38, while 7 gives 36.5 and so 36.
  for (const auto& c : cases) EXPECT_EQ(ReportIndent(c.length), c.indent) << c.length;
}

TEST_F(ReportTest, AnEmptyBoardNameAndNoNames) {
  h.platform.now = {2003, 1, 2, 23, 5, 0};
  // With no board name the line is still "for " with its blank, four characters, so the indent is
  // 38 and the underline four wide.
  Write();
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         std::string(22, ' ') + "GRPAUDIT REPORT as of 23:05 on 01-02-03",
                         std::string(38, ' ') + "for ", std::string(38, ' ') + "\xCD\xCD\xCD\xCD",
                         "", "wcGATE reported these newsgroups were NOT FOUND in NEWSGROUPS.DAT",
                         std::string(79, '\xC4'), "", "<eof>"}));
}

TEST_F(ReportTest, NamesInUnsignedByteOrder) {
  // The bytes at E9 hex must sort after "zz"; compared as signed characters they would come first.
  // The hyphen is one below the full stop, which puts alt-x before alt.2600.
  Collect({"comp.lang", "alt.test.misc", "alt.test", "alt.Test", "alt.2600", "alt", "alt-x",
           "\xE9t\xE9", "zz"});
  Write();
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 9u + 8u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end() - 2),
            (std::vector<std::string>{"alt", "alt-x", "alt.2600", "alt.Test", "alt.test",
                                      "alt.test.misc", "comp.lang", "zz", "\xE9t\xE9"}));
}

// Every failure leaves the earlier report as it was and no other file.
TEST_F(ReportTest, AFailureKeepsTheEarlierReport) {
  const struct {
    const char* operation;
    int error;
    std::vector<std::string> rows;  // 20 to 22
  } cases[] = {
      {"Write", ENOSPC, {"Problem writing GRPAUDIT.RPT", "++ TRACEBACK: 61"}},
      {"Sync", EIO, {"Problem writing GRPAUDIT.RPT", "++ TRACEBACK: 57"}},
      {"Rename", EIO, {"Problem writing GRPAUDIT.RPT", "++ TRACEBACK: 57"}},
      {"CreateUnnamed",
       EACCES,
       {"Problem writing GRPAUDIT.RPT", "", "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY"}},
      {"CheckWritable",
       EACCES,
       {"Problem writing GRPAUDIT.RPT", "", "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    // A fresh harness for each case keeps the rows and state of one failure out of the next.
    Harness run;
    StringStore collectedStore = testing::NewsgroupStore();
    GroupCollection collected(collectedStore);
    collected.FindOrAddGroup("alt.test");
    tree.File("GRPAUDIT.RPT", kEarlier);
    std::vector<std::string> calls;
    // Records each operation before deciding its result, so the order of calls can be checked
    // afterwards.
    run.platform.fault = [&](std::string_view operation, const std::string&) {
      calls.emplace_back(operation);
      return operation == c.operation ? c.error : 0;
    };
    EXPECT_EQ(RunPhase(run.state,
                       [&] { WriteReport(run.platform, "", collectedStore, collected.Counts()); }),
              kExitFailure);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(run.ErrorRow(20 + static_cast<int>(i)), c.rows[i]) << 20 + i;
    }
    EXPECT_EQ(Report(), kEarlier);
    EXPECT_EQ(Entries(tree.Root()), std::vector<std::string>{"GRPAUDIT.RPT"});
    // A target that may not be written is refused before any new file is begun.
    if (std::string_view(c.operation) == "CheckWritable") {
      EXPECT_EQ(std::count(calls.begin(), calls.end(), "CreateUnnamed"), 0);
    }
  }
}

TEST_F(ReportTest, AFailingSortEndsWithItsStatus) {
  // Releasing the store's strings under the collection makes the sort fail, with the status 3 that
  // row 22 shows.
  StoreControl(store, kStoreReleaseAll, 0, 0);
  tree.File("GRPAUDIT.RPT", kEarlier);
  // The number is arbitrary; it has to come back unchanged in the error row.
  h.state.elementInHand = 7;
  EXPECT_EQ(RunPhase(h.state, [&] { Write(); }), kExitFailure);
  EXPECT_EQ(h.ErrorRow(20), "Problem writing GRPAUDIT.RPT");
  EXPECT_EQ(h.ErrorRow(22), "ECode error: 3, Element: 7");
  EXPECT_EQ(h.display.bells.size(), 2u);
  EXPECT_EQ(Report(), kEarlier);
  EXPECT_EQ(Entries(tree.Root()), std::vector<std::string>{"GRPAUDIT.RPT"});
}

}  // namespace
}  // namespace grpaudit

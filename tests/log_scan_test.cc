#include "logscan/log_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "allocation_probe.h"
#include "console/spinner_cell.h"
#include "dos/dos_error.h"
#include "failure/failure.h"
#include "fakes.h"
#include "log_fixtures.h"
#include "logscan/block_search.h"
#include "logscan/group_collection.h"
#include "logscan/list_text_splitter.h"
#include "logscan/log_reader.h"
#include "logscan/spinner.h"
#include "report/fetch_group.h"
#include "temp_tree.h"

namespace grpaudit {
namespace {

using namespace std::string_literals;
using testing::CountingLine;
using testing::FakePlatform;
using testing::Harness;
using testing::ReferenceReports;
using testing::TempTree;

const std::string M(kNotExistMarker);

// GRPAUDIT_SEARCH_TIER (avx2, sse2 or bytewise) makes every search of the
// run use that tier, so that each is tested whatever the processor has; a
// tier this processor lacks skips the run.
class SearchTierEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* wanted = std::getenv("GRPAUDIT_SEARCH_TIER");
    if (wanted == nullptr || *wanted == '\0') return;
    const std::string name = wanted;
    const SearchTier tier = name == "avx2"   ? SearchTier::kAvx2
                            : name == "sse2" ? SearchTier::kSse2
                                             : SearchTier::kBytewise;
    ASSERT_TRUE(name == "avx2" || name == "sse2" || name == "bytewise") << name;
    if (!UseSearchTier(tier)) GTEST_SKIP() << "no " << name << " search here";
    ASSERT_EQ(ActiveSearchTier(), tier);
  }
};
[[maybe_unused]] const ::testing::Environment* const kSearchTier =
    ::testing::AddGlobalTestEnvironment(new SearchTierEnvironment);

// The log read as a pipe gives it: each read returns a piece of its own
// length, from 1 byte to all that was asked.
class PipePlatform : public FakePlatform {
 public:
  explicit PipePlatform(unsigned seed = 1) : random_(seed) {}
  int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override {
    return FakePlatform::Read(fd, buffer, 1 + random_() % size, got);
  }
  bool AlwaysReady(int) override { return false; }

 private:
  std::mt19937 random_;
};

// The reports of the log at `path`, read `readSize` bytes at most a read,
// with lines of up to `longLine` bytes held whole.
std::vector<std::string> ReadReports(FakePlatform& platform, const std::string& path,
                                     std::size_t readSize,
                                     std::size_t longLine = LogReader::kLongLine) {
  int fd = -1;
  EXPECT_EQ(platform.OpenRead(path, fd), 0);
  testing::ListTextCollector collector;
  LogReader reader(platform, fd, readSize, longLine);
  reader.Read(collector);
  platform.Close(fd);
  return collector.reports;
}

// The caps on a line held whole that the tests read with: the program's, and
// short ones, so that lines stream.
constexpr std::size_t kLongLines[] = {LogReader::kLongLine, 1, 2, 20, 21, 40};

struct LineCase {
  const char* rule;
  std::string log;
  std::vector<std::string> reports;
};

// clang-format off
const LineCase kLineCases[] = {
    {"the worked example", "* alt.test, ,Comp.Misc,alt.test , do(es) not exist in NEWSGROUPS.DAT\r\n",
     {"alt.test, ,Comp.Misc,alt.test , "}},
    {"a marker at position 4 does not count", "abc" + M + "X\r\n", {}},
    {"a marker at position 5 counts", "abcd" + M + "X\r\n", {"cd "}},
    {"the first two characters are never kept", "alt.test" + M + "NEWSGROUPS.DAT", {"t.test "}},
    {"only the first marker counts", "xx alt.a" + M + "x" + M + "y\r\n", {" alt.a "}},
    {"a first marker too early hides a later one", "ab" + M + "xx yy" + M + "y\r\n", {}},
    {"an LF alone does not end a line", "xxab" + M + "X\nxxcd" + M + "Y\n", {"ab "}},
    {"a CR right after an ordinary LF is ordinary", "xx\n\rb" + M + "X", {"\n\rb "}},
    {"the next CR ends the line", "xx\n\r\rxxbc" + M + "X", {"bc "}},
    {"an LF right after a line-ending CR goes with it", "q\r\nxycd" + M + "X\r\n", {"cd "}},
    {"a second LF belongs to the next line", "q\r\n\nxyc" + M + "X\r\n", {"yc "}},
    {"a CR after the taken LF ends an empty line", "q\r\n\rxxbc" + M + "X", {"bc "}},
    {"NULs are dropped before the search", "x\0xab"s + M + "X", {"ab "}},
    {"a NUL inside the marker", "xxab do(e\0s) not exist in X"s, {"ab "}},
    {"a NUL between CR and LF keeps the LF", "q\r\0\nxyc"s + M + "X", {"yc "}},
    {"a NUL between LF and CR lets the CR end the line", "xxa\n\0\rxxbc"s + M + "X", {"bc "}},
    {"the input ends at Ctrl-Z", "xxab" + M + "X\r\n\x1Axxcd" + M + "Y\r\n", {"ab "}},
    {"a Ctrl-Z cuts the line it is in", "xxab do(es) not e\x1Axist in X\r\n", {}},
    {"a last line without CR is read", "xx\r\nxxab" + M + "X", {"ab "}},
    {"a marker cut by a line end", "xxab do(es) not\r\n exist in X\r\n", {}},
    {"an empty log", "", {}},
    {"two counting lines", CountingLine("a,b") + "noise\r\n" + CountingLine("cd"), {"a,b ", "cd "}},
};
// clang-format on

TEST(LogReaderTest, LineRulesWhereverTheReadsEnd) {
  TempTree tree;
  FakePlatform file;
  PipePlatform pipe;
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(ReferenceReports(c.log), c.reports);
    const std::string path = tree.File("log", c.log).string();
    for (std::size_t longLine : kLongLines) {
      for (std::size_t read = 1; read <= c.log.size() + 1; ++read) {
        ASSERT_EQ(ReadReports(file, path, read, longLine), c.reports)
            << "read " << read << ", long line " << longLine;
        ASSERT_EQ(ReadReports(pipe, path, read, longLine), c.reports)
            << "pipe, read " << read << ", long line " << longLine;
      }
    }
  }
}

// Random logs built from the pieces that matter (line ends, NULs, Ctrl-Z,
// parts of the marker, the pair the search looks for, whole lines and runs
// of NULs), read in pieces of every kind of size, as a file and through a
// pipe, held whole or streamed: always what the plain reading gives.
TEST(LogReaderTest, AgreesWithThePlainReadingOnRandomLogs) {
  const std::vector<std::string> pieces = {"\r",
                                           "\n",
                                           "\r\n",
                                           "\0"s,
                                           "a",
                                           "bc",
                                           " ",
                                           ",",
                                           "(",
                                           M,
                                           M,
                                           "do(es)",
                                           "(" + std::string(9, 'q') + "x",
                                           " do(e",
                                           "s) not exist in ",
                                           "xx alt.test, comp.misc",
                                           std::string(40, 'y'),
                                           "zz\r\n",
                                           "\0\0\0"s,
                                           "\n\0\r"s,
                                           "\x1A"};
  std::mt19937 random(5);
  TempTree tree;
  FakePlatform file;
  PipePlatform pipe;
  for (int round = 0; round < 300; ++round) {
    std::string log;
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
      std::size_t piece = random() % pieces.size();
      if (piece == pieces.size() - 1 && random() % 4 != 0) piece = 0;  // Ctrl-Z seldom
      log += pieces[piece];
    }
    const std::vector<std::string> expected = ReferenceReports(log);
    const std::string path = tree.File("log", log).string();
    for (std::size_t longLine : {LogReader::kLongLine, std::size_t{1}, std::size_t{21}}) {
      for (std::size_t read : {1, 2, 3, 7, 20, 21, 22, 33, 64, 4096}) {
        ASSERT_EQ(ReadReports(file, path, read, longLine), expected)
            << round << "/" << read << "/" << longLine;
        ASSERT_EQ(ReadReports(pipe, path, read, longLine), expected)
            << round << "/" << read << "/" << longLine;
      }
    }
  }
}

// Long lines from a pipe: read once, with no seek and no file written, so
// the late marker's list comes from what streamed past, or from the line
// held whole.
TEST(LogReaderTest, APipesLongLinesAreReadOnceAndNothingIsWritten) {
  // The line's text from its third character on, and the line itself.
  const std::string kept = " " + std::string(100, 'y') + "\n\r(" + std::string(60, 'z');
  const std::string longLine = "xx" + kept.substr(0, 101) + "\0"s + kept.substr(101);
  const struct {
    const char* name;
    std::string log;
    std::vector<std::string> reports;
  } cases[] = {
      {"no marker, then a counting line", longLine + "\r\n" + CountingLine("after"), {"after "}},
      {"a late marker", longLine + M + "X\r\n" + CountingLine("after"), {kept + " ", "after "}},
      {"a shorter line after a longer one",
       longLine + "\r\nab" + std::string(40, 'w') + M,
       {std::string(40, 'w') + " "}},
  };
  TempTree tree;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ReferenceReports(c.log), c.reports);
    const std::string path = tree.File("log", c.log).string();
    for (std::size_t longLine : {LogReader::kLongLine, std::size_t{50}}) {
      for (std::size_t read : {1, 7, 64}) {
        PipePlatform pipe;
        FakePlatform file;
        for (FakePlatform* platform : {static_cast<FakePlatform*>(&pipe), &file}) {
          int others = 0;
          platform->fault = [&](std::string_view operation, const std::string&) {
            others += operation != "OpenRead" && operation != "Read" && operation != "Close";
            return 0;
          };
          EXPECT_EQ(ReadReports(*platform, path, read, longLine), c.reports)
              << (platform == &pipe ? "pipe, " : "file, ") << "read " << read << ", long line "
              << longLine;
          EXPECT_EQ(others, 0);
        }
      }
    }
  }
}

// Every read lands on a page boundary, wherever the unfinished line before
// it ended: on some processors the kernel's copy into any other place is
// several times slower.
TEST(LogReaderTest, EveryReadLandsOnAPageBoundary) {
  class Reads : public PipePlatform {
   public:
    int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override {
      ++reads;
      misplaced += reinterpret_cast<std::uintptr_t>(buffer) % 4096 != 0;
      return PipePlatform::Read(fd, buffer, size, got);
    }
    int reads = 0, misplaced = 0;
  };
  std::string log;
  std::mt19937 random(3);
  while (log.size() < 300000) {
    log += std::string(random() % 3000, 'x') + (random() % 2 != 0 ? "\r\n" : "\n\r");
    if (random() % 10 == 0) log += CountingLine("alt.n" + std::to_string(random() % 50));
  }
  TempTree tree;
  const std::string path = tree.File("log", log).string();
  for (std::size_t longLine : {LogReader::kLongLine, std::size_t{1000}}) {
    for (std::size_t read : {std::size_t{7}, std::size_t{4096}, LogReader::kReadSize}) {
      Reads platform;
      ASSERT_EQ(ReadReports(platform, path, read, longLine), ReferenceReports(log));
      EXPECT_GE(platform.reads, 3);
      EXPECT_EQ(platform.misplaced, 0) << "read " << read << ", long line " << longLine;
    }
  }
}

// A log that comes a little at a time: after every read that returns, the
// screen may catch up (a resize is drawn, a turn of the spinner shown), and
// the reader waits for input only as long as the screen allows.
TEST(LogReaderTest, AfterEveryReadTheScreenMayCatchUp) {
  // The log comes a line a read, and no wait sees input come.
  class SlowLog : public PipePlatform {
   public:
    int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override {
      events += 'R';
      return FakePlatform::Read(fd, buffer, std::min<std::size_t>(size, 45), got);
    }
    int WaitForInput(int, double seconds, bool& ready) override {
      events += seconds == 0.02 ? "W" : "?";
      ready = false;
      return 0;
    }
    std::string events;
  };
  std::string log;
  for (int i = 0; i < 10; ++i) log += CountingLine("alt.n" + std::to_string(i));
  ASSERT_EQ(log.size(), 450u);  // 45 bytes a line
  TempTree tree;
  const std::string path = tree.File("log", log).string();
  SlowLog slow;
  int fd = -1;
  ASSERT_EQ(slow.OpenRead(path, fd), 0);
  testing::ListTextCollector collector;
  LogReader reader(slow, fd);
  // Asked first after a read, the screen has a change due in 20 ms; asked
  // again, once it drew it, nothing.
  bool due = true;
  reader.Read(collector, [&] {
    slow.events += 'A';
    const double seconds = due ? 0.02 : 0.0;
    due = !due;
    return seconds;
  });
  slow.Close(fd);
  EXPECT_EQ(collector.reports.size(), 10u);
  std::string expected;
  for (int read = 0; read < 11; ++read) expected += "AWAR";  // ten lines, then the end
  EXPECT_EQ(slow.events, expected);
}

// A file on a disk is always ready: the screen is still asked after every
// read, but no wait is made before the next.
TEST(LogReaderTest, AFileOnADiskIsReadWithoutWaits) {
  class Counting : public FakePlatform {
   public:
    int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override {
      events += 'R';
      return FakePlatform::Read(fd, buffer, std::min<std::size_t>(size, 45), got);
    }
    int WaitForInput(int fd, double seconds, bool& ready) override {
      events += 'W';
      return FakePlatform::WaitForInput(fd, seconds, ready);
    }
    bool AlwaysReady(int) override { return true; }
    std::string events;
  };
  TempTree tree;
  const std::string path = tree.File("log", CountingLine("alt.a") + CountingLine("alt.b")).string();
  Counting disk;
  int fd = -1;
  ASSERT_EQ(disk.OpenRead(path, fd), 0);
  testing::ListTextCollector collector;
  LogReader reader(disk, fd);
  reader.Read(collector, [&] {
    disk.events += 'A';
    return 1.0;
  });
  disk.Close(fd);
  EXPECT_EQ(collector.reports.size(), 2u);
  EXPECT_EQ(disk.events, "ARARAR");  // two lines, then the end
}

// A log served from a formula instead of a file: one long line of 'y' with
// the marker at `markerAt` (0: none), then a short counting line. With
// `pipe`, each read returns a piece of random length, as a pipe's do.
class LongLineLog : public FakePlatform {
 public:
  LongLineLog(std::size_t lineLength, std::size_t markerAt, bool pipe = false)
      : lineLength_(lineLength), markerAt_(markerAt), pipe_(pipe) {}

  int OpenRead(const std::string&, int& fd) override {
    fd = 99;
    offset_ = 0;
    return 0;
  }
  int Close(int) override { return 0; }
  int Read(int, void* buffer, std::size_t size, std::size_t& got) override {
    const std::size_t total = lineLength_ + tail_.size();
    if (pipe_) size = 1 + random_() % size;
    got = std::min(size, total - std::min(offset_, total));
    char* out = static_cast<char*>(buffer);
    for (std::size_t i = 0; i < got;) {
      const std::size_t at = offset_ + i;
      if (at >= lineLength_) {
        out[i++] = tail_[at - lineLength_];
      } else if (markerAt_ != 0 && at >= markerAt_ - 1 && at < markerAt_ - 1 + M.size()) {
        out[i++] = M[at - (markerAt_ - 1)];
      } else {
        const std::size_t run = std::min(
            got - i, markerAt_ != 0 && at < markerAt_ - 1 ? markerAt_ - 1 - at : lineLength_ - at);
        std::memset(out + i, 'y', run);
        i += run;
      }
    }
    offset_ += got;
    return 0;
  }

 private:
  std::size_t lineLength_, markerAt_;
  bool pipe_;
  std::mt19937 random_{7};
  std::size_t offset_ = 0;
  std::string tail_ = "\r\n" + CountingLine("after");
};

// Takes the list text of a long line without keeping it: its length, and
// where its first character other than 'y' is.
class LengthSink : public ListTextSink {
 public:
  void Pending(std::string_view text) override { Take(text); }
  void Counted(std::string_view text) override {
    Take(text);
    reports.push_back({length_, firstOther_});
    length_ = 0;
    firstOther_ = std::string::npos;
  }
  void Dropped() override {
    length_ = 0;
    firstOther_ = std::string::npos;
  }

  std::vector<std::pair<std::size_t, std::size_t>> reports;

 private:
  void Take(std::string_view text) {
    const std::size_t other = text.find_first_not_of('y');
    if (firstOther_ == std::string::npos && other != std::string::npos) {
      firstOther_ = length_ + other;
    }
    length_ += text.size();
  }
  std::size_t length_ = 0;
  std::size_t firstOther_ = std::string::npos;
};

TEST(LogReaderTest, ALongLineCostsNoMemoryWhereverItsMarkerIs) {
  constexpr std::size_t kLine = 256u << 20;
  for (const bool pipe : {false, true}) {
    for (const std::size_t markerAt : {std::size_t{0}, std::size_t{3} << 20, kLine - 100}) {
      SCOPED_TRACE(markerAt);
      SCOPED_TRACE(pipe ? "pipe" : "file");
      LongLineLog log(kLine, markerAt, pipe);
      int fd = -1;
      log.OpenRead("log", fd);
      testing::ResetLargestAllocation();
      LengthSink sink;
      LogReader reader(log, fd);
      reader.Read(sink);
      // The buffer, which holds lines of up to a mebibyte whole.
      EXPECT_LT(testing::LargestAllocation(), std::size_t{2} << 20);
      ASSERT_EQ(sink.reports.size(), markerAt == 0 ? 1u : 2u);
      if (markerAt != 0) {
        EXPECT_EQ(sink.reports[0].first, markerAt - 2);
        EXPECT_EQ(sink.reports[0].second, markerAt - 3);  // the marker's blank
      }
      EXPECT_EQ(sink.reports.back(), std::make_pair(std::size_t{6}, std::size_t{0}));  // "after "
    }
  }
}

// The names handed on, in order: the store's elements (all names differ).
std::vector<std::string> Stored(const StringStore& store, const GroupCounts& groups) {
  std::vector<std::string> names;
  for (std::int16_t e = 1; e <= groups.count; ++e) names.emplace_back(FetchGroup(store, groups, e));
  return names;
}

constexpr char kSpinnerGlyphs[] = "\\|/-";

// Hands on every name of `list`, the list text of a line that counts, with
// the room after it that the reader's texts have.
void SplitListText(std::string_view list, GroupCollection& groups, Spinner& spinner) {
  const std::string held = std::string(list) + std::string(kTextSlack, ',');
  ListTextSplitter splitter(groups, spinner);
  splitter.Counted(std::string_view(held).substr(0, list.size()));
}

TEST(SplitListTextTest, PiecesTrimmedOfBlanksOnly) {
  const struct {
    std::string list;
    std::vector<std::string> names;
  } cases[] = {
      {"alt.test, ,Comp.Misc,alt.x , ", {"alt.test", "Comp.Misc", "alt.x"}},
      {",,a,,b,", {"a", "b"}},
      {"  alt.test  ", {"alt.test"}},
      {"a b,\tc\t, d\te ", {"a b", "\tc\t", "d\te"}},
      {"Comp.Misc,comp.misc", {"Comp.Misc", "comp.misc"}},
      {" , ,, ", {}},
      // Past 64 bytes, where the commas are looked at a block at a time,
      // and commas close together after names already handed on.
      {"news.one, news.two, news.three, news.four, news.five, news.six , news.seven",
       {"news.one", "news.two", "news.three", "news.four", "news.five", "news.six", "news.seven"}},
      {"news.one, news.two, news.three, news.four, news.five, news.six, , ,news.seven,,x",
       {"news.one", "news.two", "news.three", "news.four", "news.five", "news.six", "news.seven",
        "x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    Harness h;
    StringStore store = testing::NewsgroupStore();
    GroupCollection groups(store);
    SpinnerCell cell(h.console, kSpinnerGlyphs, 13, 60);
    Spinner spinner(cell);
    SplitListText(c.list, groups, spinner);
    EXPECT_EQ(Stored(store, groups.Counts()), c.names);
    // One turn per name: the glyph shown is the one of the last name's turn.
    const std::string glyph =
        c.names.empty() ? " " : std::string(1, kSpinnerGlyphs[(c.names.size() - 1) % 4]);
    EXPECT_EQ(h.Row(13, 60, 60), glyph);
  }
}

// Many steps at once (a line's names, or a line kept until its marker came)
// land where as many single steps do, from any glyph.
TEST(SpinnerTest, ManyStepsAtOnceLandWhereSingleStepsDo) {
  for (std::uint64_t start = 0; start < 4; ++start) {
    for (std::uint64_t steps = 0; steps <= 13; ++steps) {
      Harness h;
      SpinnerCell cell(h.console, kSpinnerGlyphs, 13, 60);
      Spinner single(cell), many(cell);
      for (std::uint64_t i = 0; i < start + steps; ++i) single.Turn();
      single.Show();
      const std::string expected = h.Row(13, 60, 60);
      for (std::uint64_t i = 0; i < start; ++i) many.Turn();
      many.Turn(steps);
      many.Show();
      EXPECT_EQ(h.Row(13, 60, 60), expected) << start << " + " << steps;
    }
  }
}

TEST(SplitListTextTest, SpinnerStepsOncePerNameAndGoesOnFromWhereItWas) {
  Harness h;
  StringStore store = testing::NewsgroupStore();
  GroupCollection groups(store);
  SpinnerCell cell(h.console, kSpinnerGlyphs, 13, 60);
  Spinner spinner(cell);
  h.console.MoveTo(5, 7);
  const std::uint8_t attribute = h.Attr(13, 60);
  std::string shown;
  for (const char* list : {"a,", "a", " , ", "b", "c", "a"}) {
    SplitListText(list, groups, spinner);
    shown += h.Row(13, 60, 60);
  }
  EXPECT_EQ(shown, "\\||/-\\");  // the empty list moved nothing
  EXPECT_EQ(h.Attr(13, 60), attribute);
  EXPECT_EQ(h.console.Model().cursorRow, 5);
  EXPECT_EQ(h.console.Model().cursorColumn, 7);
}

// How a collection of a log's names ended, as a user or the error path sees
// it: the stored names, the last element, the longest length, the spinner's
// glyph, and the store's failure if there was one.
struct Collected {
  std::vector<std::string> names;
  std::int16_t lastElement = 0;
  std::int32_t maxNameLength = 0;
  std::string glyph;
  std::int16_t status = 0;
  std::optional<std::int16_t> element;

  bool operator==(const Collected&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Collected& c) {
  return out << c.names.size() << " names, last " << c.lastElement << ", longest "
             << c.maxNameLength << ", glyph '" << c.glyph << "', status " << c.status;
}

// A store with room for `count` names in `budget` bytes.
StringStore SmallStore(std::int16_t count, std::int32_t budget) {
  StringStore store;
  EXPECT_EQ(StoreControl(store, kStoreSetUp, budget, count).status, 0);
  return store;
}

Collected Outcome(const Harness& h, const StringStore& store, const GroupCollection& groups,
                  const Failure* failure) {
  Collected c;
  const GroupCounts& list = groups.Counts();
  // A fetch is as wide as the longest name; a failed put may have widened it.
  GroupCounts fetch = list;
  for (std::int16_t e = 1; e <= list.count; ++e) c.names.emplace_back(FetchGroup(store, fetch, e));
  c.lastElement = groups.LastElement();
  c.maxNameLength = list.maxNameLength;
  c.glyph = h.Row(13, 60, 60);
  if (failure != nullptr) {
    c.status = failure->status;
    c.element = failure->element;
  }
  return c;
}

// The log read through the reader, `read` bytes at most a read with lines of
// up to `longLine` bytes held whole, and split as it comes, into a store
// that `setUp` gives.
Collected Streamed(FakePlatform& platform, const std::string& path, std::size_t read,
                   const std::function<StringStore()>& setUp,
                   std::size_t longLine = LogReader::kLongLine) {
  Harness h;
  SpinnerCell cell(h.console, kSpinnerGlyphs, 13, 60);
  Spinner spinner(cell);
  StringStore store = setUp();
  GroupCollection groups(store);
  int fd = -1;
  EXPECT_EQ(platform.OpenRead(path, fd), 0);
  std::optional<Failure> failure;
  try {
    ListTextSplitter splitter(groups, spinner);
    LogReader reader(platform, fd, read, longLine);
    reader.Read(splitter);
  } catch (const Failure& thrown) {
    failure = thrown;
  }
  platform.Close(fd);
  return Outcome(h, store, groups, failure ? &*failure : nullptr);
}

// The names of the plain reading handed on one by one, into a store that
// `setUp` gives.
Collected OneByOne(std::string_view log, const std::function<StringStore()>& setUp) {
  Harness h;
  SpinnerCell cell(h.console, kSpinnerGlyphs, 13, 60);
  Spinner spinner(cell);
  StringStore store = setUp();
  GroupCollection groups(store);
  std::optional<Failure> failure;
  try {
    for (const std::string& name : testing::ReferenceNames(log)) {
      spinner.Turn();
      groups.FindOrAddGroup(name);
    }
  } catch (const Failure& thrown) {
    failure = thrown;
  }
  spinner.Show();
  return Outcome(h, store, groups, failure ? &*failure : nullptr);
}

// Random logs whose lines run across blocks, with names repeated within and
// across lines, into stores that fill up after a few names or characters:
// wherever the blocks end, the names, the last element, the spinner and any
// failure of the store (its status and element) are those of handing each
// name on as it is met.
TEST(ListTextSplitterTest, StreamedListsGiveWhatHandingEachNameOnGives) {
  const std::vector<std::string> pieces = {"\r\n",  "\n",     "\0"s,  "* ",
                                           ",",     " , ",    "  ",   "alt.a",
                                           "alt.b", "comp.c", "x",    std::string(30, 'n'),
                                           M,       M,        "\x1A", "a" + M};
  const std::vector<std::function<StringStore()>> stores = {
      testing::NewsgroupStore, [] { return SmallStore(6, 400); },  // fills after 6 names
      [] { return SmallStore(200, 1300); }};                       // runs out of room
  // First a few whose last name repeats one met earlier in its line, far
  // enough before the marker to be met before the line is known to count.
  const std::string gap(30, ',');
  const std::vector<std::string> fixed = {
      CountingLine("a, b, a" + gap), CountingLine("x") + CountingLine("a, x, b, x" + gap),
      CountingLine("x") + CountingLine("a, b, x" + gap) + "* b, x, a" + gap + "\r\n"};
  std::mt19937 random(12);
  TempTree tree;
  FakePlatform platform;
  PipePlatform pipe(12);
  for (std::size_t round = 0; round < 300 + fixed.size(); ++round) {
    std::string log;
    const int count = round < fixed.size() ? 0 : static_cast<int>(random() % 120);
    if (round < fixed.size()) log = fixed[round];
    for (int i = 0; i < count; ++i) {
      std::size_t piece = random() % pieces.size();
      if (pieces[piece] == "\x1A" && random() % 4 != 0) piece = 0;  // Ctrl-Z seldom
      log += pieces[piece];
      if (piece == 7 || piece == 10) log += std::to_string(random() % 40);
    }
    const std::string path = tree.File("log", log).string();
    for (std::size_t s = 0; s < stores.size(); ++s) {
      const Collected expected = OneByOne(log, stores[s]);
      for (std::size_t block : {1, 2, 5, 21, 64, 4096}) {
        ASSERT_EQ(Streamed(platform, path, block, stores[s]), expected)
            << "round " << round << ", store " << s << ", block " << block;
        ASSERT_EQ(Streamed(pipe, path, block, stores[s]), expected)
            << "pipe, round " << round << ", store " << s << ", block " << block;
      }
    }
  }
}

// A name longer than any element holds: only its length is kept, so a line
// of hundreds of megabytes costs no memory, and its put fails as the put of
// the whole name would.
TEST(ListTextSplitterTest, ANameTooLongToStoreIsKeptByItsLength) {
  const auto store = testing::NewsgroupStore;
  const std::string longName(70000, 'n');
  const struct {
    const char* name;
    std::string log;
  } cases[] = {
      {"after a stored name", CountingLine("alt.test") + CountingLine("x, " + longName + " ,y")},
      {"in a line that does not count", CountingLine("alt.test") + "* " + longName + "\r\n"},
      {"longest storable, then one more",
       CountingLine(std::string(65521, 's') + "," + std::string(65522, 't'))},
  };
  TempTree tree;
  FakePlatform platform;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tree.File("log", c.log).string();
    const Collected expected = OneByOne(c.log, store);
    for (std::size_t longLine : {LogReader::kLongLine, std::size_t{1000}}) {
      for (std::size_t read : {7, 4096, 65536}) {
        PipePlatform pipe(static_cast<unsigned>(read));
        EXPECT_EQ(Streamed(platform, path, read, store, longLine), expected)
            << "read " << read << ", long line " << longLine;
        EXPECT_EQ(Streamed(pipe, path, read, store, longLine), expected)
            << "pipe, read " << read << ", long line " << longLine;
      }
    }
  }
  EXPECT_EQ(OneByOne(cases[0].log, store).status, 10);

  // One name of 256 MiB: failure 10 at element 1, and no allocation near
  // its size.
  LongLineLog log(256u << 20, (256u << 20) - 100);
  testing::ResetLargestAllocation();
  const Collected huge = Streamed(log, "log", LogReader::kReadSize, store);
  EXPECT_LT(testing::LargestAllocation(), std::size_t{4} << 20);
  EXPECT_EQ(huge.status, 10);
  EXPECT_EQ(huge.element, 1);
  EXPECT_EQ(huge.maxNameLength, (256 << 20) - 100 - 3);
}

// Logs that put the edge of a read, or of the part of a line held whole, where
// a fault once went unseen: each gives what handing its names on one by one
// gives, wherever its reads end, held whole or streamed, as a file and
// through a pipe.
TEST(ListTextSplitterTest, WhereverReadsAndLongLinesEnd) {
  const auto store = testing::NewsgroupStore;
  const std::string A40k(40000, 'A'), B(25500, 'B'), A70k(70000, 'A');
  const std::vector<std::size_t> every;  // every read size up to the log's
  const struct {
    const char* name;
    std::string log;
    std::vector<std::string> names;  // what is stored
    std::int16_t status;             // and the failure that ends the run
    std::vector<std::size_t> reads;
  } cases[] = {
      {"blanks and commas for the 16 characters after a comma",
       "xxa," + std::string(40, ' ') + "b" + M + "Z",
       {"a", "b"},
       0,
       every},
      {"a name too long to store, with blanks and a NUL inside",
       "xx" + A40k + std::string(100, ' ') + "\0"s + B + ", end" + M + "Z",
       {},
       10,
       {7, 4096, 40001, 40050, 40102, 65536}},
      {"a long name in a line that does not count, then a counting line",
       "xx" + A70k + "," + std::string(30, 'q') + "\0\r\n"s +
           "xxfoo, bar, bazzzzzzzzzzzzzzzzz,\0"s + " end" + M + "Z",
       {"foo", "bar", "bazzzzzzzzzzzzzzzzz", "end"},
       0,
       {7, 4096, 70003, 70033, 65536}},
      {"an LF ends a read and a CR begins the next: the CR is the line's",
       "xxab" + M + "X\n\rxxcd" + M + "Y\r\n",
       {"ab"},
       0,
       every},
      {"a read ends inside a line, then CR CR and a counting line",
       "xxnoise\r\rxxcd" + M + "Z\r\n",
       {"cd"},
       0,
       every},
  };
  TempTree tree;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tree.File("log", c.log).string();
    const Collected expected = OneByOne(c.log, store);
    ASSERT_EQ(expected.names, c.names);
    ASSERT_EQ(expected.status, c.status);
    std::vector<std::size_t> reads = c.reads;
    for (std::size_t read = 1; reads.empty() || read <= c.log.size(); ++read) {
      if (c.reads.empty()) reads.push_back(read);
      if (read > c.log.size()) break;
    }
    for (std::size_t longLine : {LogReader::kLongLine, std::size_t{1}, std::size_t{1000}}) {
      for (std::size_t read : reads) {
        FakePlatform file;
        PipePlatform pipe(static_cast<unsigned>(read));
        ASSERT_EQ(Streamed(file, path, read, store, longLine), expected)
            << "read " << read << ", long line " << longLine;
        ASSERT_EQ(Streamed(pipe, path, read, store, longLine), expected)
            << "pipe, read " << read << ", long line " << longLine;
      }
    }
  }
}

// A line of more distinct names than the store holds: the 5,001st ends the
// run with 8 when the line counts, and nothing is stored when it does not.
TEST(ListTextSplitterTest, TheFiveThousandAndFirstNameOfALongLine) {
  std::string names;
  for (int n = 1; n <= 5001; ++n) names += "news.group." + std::to_string(n) + ", ";
  const auto store = testing::NewsgroupStore;
  TempTree tree;
  FakePlatform platform;
  for (const std::string& log : {CountingLine(names), "* " + names + "\r\n" + CountingLine("a")}) {
    const std::string path = tree.File("log", log).string();
    const Collected expected = OneByOne(log, store);
    for (std::size_t longLine : {LogReader::kLongLine, std::size_t{1000}}) {
      PipePlatform pipe;
      EXPECT_EQ(Streamed(platform, path, 4096, store, longLine), expected) << longLine;
      EXPECT_EQ(Streamed(pipe, path, 4096, store, longLine), expected) << "pipe, " << longLine;
    }
  }
  EXPECT_EQ(OneByOne(CountingLine(names), store).element, 5001);
  EXPECT_EQ(OneByOne(CountingLine(names), store).status, 8);
}

// Lines longer than the part held whole, read as the program reads them:
// what one line kept while its verdict was open is gone before the next,
// and a line that counts turns the spinner once for every name it kept,
// repeats included.
TEST(ListTextSplitterTest, LongLinesOneAfterAnother) {
  const auto store = testing::NewsgroupStore;
  auto repeated = [](const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  struct Case {
    std::string name;
    std::string log;
    std::vector<std::string> names;  // what is stored, in first-met order
  };
  std::vector<Case> cases = {
      {"a line that does not count, then one that does",
       "* lost.group, " + repeated("pad.one, ", 130000) + "\r\n" + "* lost.group, " +
           repeated("pad.two, ", 130000) + "last.group" + M + "NEWSGROUPS.DAT\r\n",
       {"lost.group", "pad.two", "last.group"}},
  };
  // Four lengths, so that the turns kept show on the spinner's four glyphs.
  for (int times = 160000; times < 160004; ++times) {
    cases.push_back({"one name repeated " + std::to_string(times) + " times",
                     "* a.new, " + repeated("a.new, ", times) + "z.last" + M + "NEWSGROUPS.DAT",
                     {"a.new", "z.last"}});
  }
  TempTree tree;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.log.size(), LogReader::kLongLine);  // it streams
    const std::string path = tree.File("log", c.log).string();
    const Collected expected = OneByOne(c.log, store);
    ASSERT_EQ(expected.names, c.names);
    for (std::size_t read : {LogReader::kReadSize, std::size_t{4096}}) {
      FakePlatform file;
      PipePlatform pipe(static_cast<unsigned>(read));
      EXPECT_EQ(Streamed(file, path, read, store), expected) << "read " << read;
      EXPECT_EQ(Streamed(pipe, path, read, store), expected) << "pipe, read " << read;
    }
  }
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(ScanLogTest, CollectsTheNamesOfTheLogFoundThroughItsDosPath) {
  TempTree tree;
  tree.File("wc/uucp.log",
            "12/01 10:00:00 uuxqt started\r\n" + CountingLine("alt.test, ,Comp.Misc,alt.test , ") +
                "abc do(es) not exist in x\r\n" + CountingLine("comp.misc,alt.test"));
  Harness h;
  SpinnerCell spinner(h.console, kSpinnerGlyphs, 13, 60);
  StringStore store = testing::NewsgroupStore();
  const ScanResult scan =
      ScanLog(h.platform, dos::MakeTypedPath(Upper(tree.Dos("wc\\uucp.log"))), store, spinner);
  EXPECT_EQ(Stored(store, scan.groups),
            (std::vector<std::string>{"alt.test", "Comp.Misc", "comp.misc"}));
  EXPECT_EQ(scan.groups.count, 3);
  EXPECT_EQ(scan.lastElement, 1);  // the last name was the first one's repeat
  EXPECT_EQ(scan.groups.maxNameLength, 9);
  EXPECT_EQ(h.Row(13, 60, 60), "\\");  // five names: the fifth shows the backslash
}

TEST(ScanLogTest, AnEmptyLogCollectsNothing) {
  TempTree tree;
  tree.File("UUCP.LOG", "no reports here\r\n");
  Harness h;
  SpinnerCell spinner(h.console, kSpinnerGlyphs, 13, 60);
  StringStore store = testing::NewsgroupStore();
  const ScanResult scan =
      ScanLog(h.platform, dos::MakeTypedPath(tree.Dos("UUCP.LOG")), store, spinner);
  EXPECT_EQ(scan.groups.count, 0);
  EXPECT_EQ(scan.groups.maxNameLength, 0);
  EXPECT_EQ(scan.lastElement, 1);
  EXPECT_EQ(h.Row(13, 60, 60), " ");
}

TEST(ScanLogTest, FailuresToOpenOrReadCarryTheirNumber) {
  TempTree tree;
  tree.File("UUCP.LOG", CountingLine("alt.test"));
  tree.Dir("LOGS");
  const struct {
    const char* name;
    std::string logPath;
    const char* failingOperation;
    int error;
    std::int16_t number;
  } cases[] = {
      {"no such file", tree.Dos("NONE.LOG"), nullptr, 0, 53},
      {"a pattern", tree.Dos("*.LOG"), nullptr, 0, 53},
      {"a directory", tree.Dos("LOGS"), nullptr, 0, 75},
      {"no such directory", tree.Dos("NONE\\UUCP.LOG"), nullptr, 0, 76},
      {"another drive", "D:\\UUCP.LOG", nullptr, 0, 68},
      {"access refused", tree.Dos("UUCP.LOG"), "OpenRead", EACCES, 70},
      {"no handle left", tree.Dos("UUCP.LOG"), "OpenRead", EMFILE, 67},
      {"a read fails", tree.Dos("UUCP.LOG"), "Read", EIO, 57},
      {"disk not ready", tree.Dos("UUCP.LOG"), "Read", platform::kNoMedium, 71},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.platform.fault = [&](std::string_view operation, const std::string&) {
      return c.failingOperation != nullptr && operation == c.failingOperation ? c.error : 0;
    };
    SpinnerCell spinner(h.console, kSpinnerGlyphs, 13, 60);
    Failure failure;
    StringStore store = testing::NewsgroupStore();
    try {
      ScanLog(h.platform, dos::MakeTypedPath(c.logPath), store, spinner);
    } catch (const Failure& thrown) {
      failure = thrown;
    }
    EXPECT_EQ(failure.number, c.number);
    EXPECT_EQ(failure.text, "Problem reading " + dos::MakeTypedPath(c.logPath).dos);
    EXPECT_EQ(failure.status, 0);
  }
}

}  // namespace
}  // namespace grpaudit

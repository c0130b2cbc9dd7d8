#include "wildcat/locate_makewild.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "driver/run_end.h"
#include "fakes.h"
#include "makewild_builder.h"
#include "run_phase.h"
#include "temp_tree.h"
#include "wildcat/read_configuration.h"

namespace grpaudit {
namespace {

using testing::Harness;
using testing::RunPhase;
using testing::TempTree;
using testing::WorkingDirectory;

constexpr char kNotFound[] = "Unable to locate MAKEWILD.DAT in the DOS path.";

std::string Backslashed(std::string text) {
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

struct LocateCase {
  std::string name;
  std::vector<std::string> files;  // relative to the tree; the run starts in CWD
  std::optional<std::string> wchome, path;
  std::string found;  // the expected path; empty: not found
  int ECode = 0;      // the status shown when not found
};

// The cases for a tree at `root` (the host path, without links, as the host
// reports the current directory).
std::vector<LocateCase> Cases(const std::string& root) {
  const std::string dosRoot = Backslashed(root);  // \tmp\grpaudit.xxx
  const std::string cwd = "C:" + dosRoot + "\\CWD\\MAKEWILD.DAT";
  const std::string wc = root + "/WC";
  return {
      {"WCHOME without a separator", {"WC/MAKEWILD.DAT"}, wc, {}, wc + "\\MAKEWILD.DAT"},
      {"WCHOME ending in /", {"WC/MAKEWILD.DAT"}, wc + "/", {}, wc + "/MAKEWILD.DAT"},
      {"DOS WCHOME",
       {"WC/MAKEWILD.DAT"},
       "C:" + dosRoot + "\\WC",
       {},
       "C:" + dosRoot + "\\WC\\MAKEWILD.DAT"},
      {"DOS WCHOME ending in \\",
       {"WC/MAKEWILD.DAT"},
       "C:" + dosRoot + "\\WC\\",
       {},
       "C:" + dosRoot + "\\WC\\MAKEWILD.DAT"},
      {"WCHOME kept in lower case",
       {"WC/makewild.dat"},
       "c:" + dosRoot + "\\wc",
       {},
       "c:" + dosRoot + "\\wc\\MAKEWILD.DAT"},
      {"WCHOME with trailing blanks", {"WC/MAKEWILD.DAT", "CWD/MAKEWILD.DAT"}, wc + "  ", {}, cwd},
      {"WCHOME before the current directory",
       {"WC/MAKEWILD.DAT", "CWD/MAKEWILD.DAT"},
       wc,
       {},
       wc + "\\MAKEWILD.DAT"},
      {"WCHOME without the file", {"CWD/MAKEWILD.DAT"}, root + "/EMPTY", {}, cwd},
      {"current directory, lower case on disk", {"CWD/makewild.dat"}, {}, {}, cwd},
      {"current directory before PATH",
       {"CWD/MAKEWILD.DAT", "ONE/MAKEWILD.DAT"},
       {},
       root + "/ONE",
       cwd},
      {"PATH, lower case on disk",
       {"ONE/makewild.dat"},
       {},
       root + "/NOPE:" + root + "/ONE",
       "C:" + root + "/ONE\\MAKEWILD.DAT"},
      {"PATH element ending in a separator",
       {"ONE/MAKEWILD.DAT"},
       {},
       root + "/ONE/",
       "C:" + root + "/ONE/MAKEWILD.DAT"},
      {"empty PATH element", {"ONE/MAKEWILD.DAT"}, {}, root + "/NOPE::" + root + "/ONE", "", 258},
      {"not found at all", {}, root + "/WC", root + "/NOPE", "", 258},
      {"no PATH", {}, {}, {}, "", 258},
      // Found along PATH, but a relative element is taken below the root.
      {"relative PATH element", {"ONE/MAKEWILD.DAT"}, {}, "../ONE", "", 0},
  };
}

TEST(LocateMakewildTest, Places) {
  const std::size_t count = Cases("/").size();
  for (std::size_t i = 0; i < count; ++i) {
    TempTree tree;
    const LocateCase c = Cases(std::filesystem::canonical(tree.Root()).string())[i];
    SCOPED_TRACE(c.name);
    for (const std::string& file : c.files) tree.File(file, "x");
    WorkingDirectory inside(tree.Dir("CWD"));
    Harness h;
    if (c.wchome) h.platform.environment.emplace_back("WCHOME", *c.wchome);
    if (c.path) h.platform.environment.emplace_back("PATH", *c.path);
    h.state.elementInHand = 5000;
    std::string found;
    std::optional<int> end =
        RunPhase(h.state, [&] { found = LocateMakewild(h.platform, h.state.services); });
    if (!c.found.empty()) {
      EXPECT_FALSE(end.has_value());
      EXPECT_EQ(found, c.found);
    } else {
      EXPECT_EQ(end, kExitFailure);
      EXPECT_EQ(h.ErrorRow(20), kNotFound);
      const std::string row22 = c.ECode != 0 ? "ECode error: 258, Element: 5000"
                                             : ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<";
      EXPECT_EQ(h.ErrorRow(22), row22);
    }
  }
}

// The current directory and a PATH directory keep their case: a twin that
// differs only in case is another directory, without MAKEWILD.DAT or with
// another board's.
TEST(LocateMakewildTest, TheDirectoryFoundIsTheOneReadWhateverItsTwins) {
  struct Case {
    const char* name;
    const char* cwd;
    const char* path;  // below the tree; none when empty
  } cases[] = {{"current directory", "Run", ""}, {"PATH", "EMPTY", "/Paths/One"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    const std::string root = std::filesystem::canonical(tree.Root()).string();
    for (const char* dir : {"Run", "Paths/One"}) {
      tree.File(std::string(dir) + "/MAKEWILD.DAT", testing::Makewild{}.Bytes());
    }
    tree.Dir("RUN");
    tree.File("Paths/ONE/MAKEWILD.DAT", testing::Makewild{.boardName = "Another Board"}.Bytes());
    WorkingDirectory inside(tree.Dir(c.cwd));
    Harness h;
    if (*c.path != '\0') h.platform.environment.emplace_back("PATH", root + c.path);
    h.state.elementInHand = 5000;
    std::string board;
    std::optional<int> end = RunPhase(
        h.state, [&] { board = ReadConfiguration(h.platform, h.state.services).boardName; });
    EXPECT_FALSE(end.has_value()) << h.ErrorRow(20);
    EXPECT_EQ(board, "Example Board");
  }
}

// A current directory deeper than the host's longest path (PATH_MAX) is a
// place like any other: the file found there is read too.
TEST(LocateMakewildTest, ACurrentDirectoryDeeperThanTheLongestPath) {
  TempTree tree;
  WorkingDirectory back(tree.Root());
  // The host takes no path this long at once, so the tree is made, and
  // taken down again, one step at a time.
  const std::string step(200, 'd');
  constexpr int kDepth = 25;
  for (int i = 0; i < kDepth; ++i) {
    ASSERT_EQ(::mkdir(step.c_str(), 0755), 0);
    ASSERT_EQ(::chdir(step.c_str()), 0);
  }
  std::ofstream("MAKEWILD.DAT", std::ios::binary) << testing::Makewild{}.Bytes();

  Harness h;
  h.state.elementInHand = 5000;
  std::string found;
  std::string board;
  std::optional<int> end = RunPhase(h.state, [&] {
    found = LocateMakewild(h.platform, h.state.services);
    board = ReadConfiguration(h.platform, h.state.services).boardName;
  });
  EXPECT_FALSE(end.has_value()) << h.ErrorRow(22);
  EXPECT_GT(found.size(), std::size_t{kDepth * 201});
  EXPECT_EQ(board, "Example Board");

  ::unlink("MAKEWILD.DAT");
  for (int i = 0; i < kDepth; ++i) {
    ASSERT_EQ(::chdir(".."), 0);
    ::rmdir(step.c_str());
  }
}

}  // namespace
}  // namespace grpaudit

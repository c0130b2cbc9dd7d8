#include "dos/dos_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>

#include "fakes.h"
#include "temp_tree.h"

namespace grpaudit::dos {
namespace {

namespace fs = std::filesystem;
using testing::FakePlatform;
using testing::TempTree;
using testing::WorkingDirectory;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class DosPathTest : public ::testing::Test {
 protected:
  DosPathTest() {
    tree.File("FILE.TXT");
    tree.File(".hidden");
    tree.File("WC/uucp.log");
    tree.File("WC/OLD.LOG");
    tree.File("WC/notes.txt");
    tree.Dir("WC/sub");
    // Case variants in byte order: "AB.txt" < "aB.txt" < "ab.TXT".
    tree.File("VARIANTS/ab.TXT", "lower");
    tree.File("VARIANTS/AB.txt", "upper");
    tree.File("VARIANTS/aB.txt", "mixed");
  }

  FakePlatform platform;
  TempTree tree;
  WorkingDirectory inside{tree.Root()};
};

TEST_F(DosPathTest, ResolvesExistingEntries) {
  struct Case {
    std::string dos;
    std::string entry;  // relative to the tree
  };
  const Case cases[] = {
      {"WC\\UUCP.LOG", "WC/uucp.log"},
      {"wc/Uucp.Log", "WC/uucp.log"},
      {"WC\\\\//uucp.log", "WC/uucp.log"},
      {"WC\\.\\SUB\\..\\..\\WC\\UUCP.LOG", "WC/uucp.log"},
      {".HIDDEN", ".hidden"},
      {"WC\\SUB\\", "WC/sub"},
      {tree.Dos("WC\\UUCP.LOG"), "WC/uucp.log"},
      {Upper(tree.Dos("wc\\uucp.log")), "WC/uucp.log"},
      {"c:" + tree.Dos("WC/uucp.log").substr(2), "WC/uucp.log"},
      // "C:" names the root, also with no separator after it, and a leading
      // "\\" is the root too: neither is a directory or a share of Windows.
      {"C:" + tree.Dos("WC\\UUCP.LOG").substr(3), "WC/uucp.log"},
      {"\\" + tree.Dos("WC\\UUCP.LOG").substr(2), "WC/uucp.log"},
      {"VARIANTS\\aB.txt", "VARIANTS/aB.txt"},  // an exact name wins
      {"VARIANTS\\Ab.Txt", "VARIANTS/AB.txt"},  // else the first in byte order
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(ResolvePath(platform, c.dos, host), 0) << c.dos;
    EXPECT_TRUE(fs::equivalent(host, tree.Root() / c.entry)) << c.dos << " -> ";
  }
  std::string host;
  for (std::string root : {"C:\\", "c:", "\\", "/"}) {
    EXPECT_EQ(ResolvePath(platform, root, host), 0) << root;
    EXPECT_EQ(host, "/") << root;
  }
}

TEST_F(DosPathTest, ReportsWhatIsMissing) {
  struct Case {
    std::string dos;
    int error;
  };
  const Case cases[] = {
      {"WC\\NEW.RPT", ENOENT},
      {"NOPE\\X.TXT", ENOTDIR},
      {"FILE.TXT\\X", ENOTDIR},
      {"FILE.TXT\\", ENOTDIR},
      {"D:\\WC", platform::kInvalidDrive},
      {"a:FILE.TXT", platform::kInvalidDrive},
      {"", ENOENT},
      {std::string("\0FILE.TXT", 9), ENOENT},
  };
  for (const Case& c : cases) {
    std::string host = "unchanged";
    EXPECT_EQ(ResolvePath(platform, c.dos, host), c.error) << c.dos;
  }
  // A missing last name still tells where it would be created.
  std::string host;
  ASSERT_EQ(ResolvePath(platform, "wc\\New.Rpt", host), ENOENT);
  EXPECT_EQ(fs::path(host).filename(), "New.Rpt");
  EXPECT_TRUE(fs::equivalent(fs::path(host).parent_path(), tree.Root() / "WC"));
}

// The log's name as typed wins over the DOS rules; only a name that matches
// nothing exactly is looked up upper-cased and then in any case.
TEST_F(DosPathTest, TypedNameWinsOverItsDosForm) {
  tree.File("SAME/uucp.log", "lower");
  tree.File("SAME/UUCP.LOG", "upper");
  tree.File("SAME/Uucp.Log", "mixed");
  tree.File("PAIR/uucp.log", "lower");
  tree.File("PAIR/Uucp.Log", "mixed");
  struct Case {
    std::string typed;
    std::string entry;  // relative to the tree
  };
  const Case cases[] = {
      {"SAME/uucp.log", "SAME/uucp.log"},
      {"SAME\\uucp.log", "SAME/uucp.log"},
      {"SAME/Uucp.Log", "SAME/Uucp.Log"},
      {"SAME/UUCP.LOG", "SAME/UUCP.LOG"},
      {"SAME/uUCP.log", "SAME/UUCP.LOG"},  // no exact name: the DOS form's
      {"same/uucp.log", "SAME/UUCP.LOG"},  // a directory in another case too
      {"PAIR/uucp.log", "PAIR/uucp.log"},
      {"PAIR/UUCP.log", "PAIR/Uucp.Log"},  // the first in byte order
      {"c:" + tree.Dos("SAME/uucp.log").substr(2), "SAME/uucp.log"},
      {tree.Root().string() + "/PAIR/uucp.log", "PAIR/uucp.log"},
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(ResolveTypedPath(platform, MakeTypedPath(c.typed), host), 0) << c.typed;
    EXPECT_TRUE(fs::equivalent(host, tree.Root() / c.entry)) << c.typed << " -> " << host;
  }
  // A name as typed that fails gives the DOS form's answer.
  std::string host;
  EXPECT_EQ(ResolveTypedPath(platform, MakeTypedPath("SAME/uucp.log/"), host), ENOTDIR);
  EXPECT_EQ(ResolveTypedPath(platform, MakeTypedPath("d:/SAME/uucp.log"), host),
            platform::kInvalidDrive);
  EXPECT_EQ(ResolveTypedPath(platform, MakeTypedPath("same/new.log"), host), ENOENT);
}

// A path of many names costs what its length does, not its square: the
// paths handed to the host add up to a small multiple of the typed one, also
// where a name on the way is found in another case. A look at a path that
// grew by one name at each step took 1.7 s at 10,000 names and hours for
// the longest command line.
TEST_F(DosPathTest, ALookUpCostsThePathsLengthNotItsSquare) {
  std::size_t handed = 0;
  platform.fault = [&](std::string_view, const std::string& path) {
    handed += path.size();
    return 0;
  };
  auto times = [](const std::string& piece, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += piece;
    return text;
  };
  constexpr int kNames = 20000;
  const std::string many = times("./", kNames), up = times("../", kNames);
  const struct {
    std::string path;
    int error;
    std::string entry;  // relative to the tree, when found
  } cases[] = {
      {many + "NONEXIST", ENOENT, ""},
      {up + "NONEXIST", ENOENT, ""},
      {many + "wc/" + many + "UUCP.LOG", 0, "WC/uucp.log"},
      {many + "wc\\" + times("..\\WC\\", kNames) + "sub\\" + many + "x", ENOENT, ""},
      {many + "nope/" + many + "x", ENOTDIR, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.substr(c.path.size() - 12));
    handed = 0;
    std::string host;
    EXPECT_EQ(ResolveTypedPath(platform, MakeTypedPath(c.path), host), c.error);
    if (!c.entry.empty()) {
      // Too long a path for std::filesystem: the file it opens is compared.
      int fd = -1;
      ASSERT_EQ(platform::SystemPlatform().OpenRegular(host, fd), 0);
      struct stat opened {
      }, entry{};
      EXPECT_EQ(::fstat(fd, &opened), 0);
      platform::SystemPlatform().Close(fd);
      ASSERT_EQ(::stat((tree.Root() / c.entry).c_str(), &entry), 0);
      EXPECT_EQ(opened.st_ino, entry.st_ino);
    }
    EXPECT_EQ(CountMatchingFiles(platform, Upper(c.path)), c.error == 0 ? 1 : 0);
    EXPECT_LT(handed, 200 * c.path.size());
  }
}

TEST(TypedPathTest, TheDosFormUpperCasesAsciiLettersOnly) {
  const TypedPath path = MakeTypedPath("c:\\wc\\Uucp.Log \xe4z\x7f");
  EXPECT_EQ(path.typed, "c:\\wc\\Uucp.Log \xe4z\x7f");
  EXPECT_EQ(path.dos, "C:\\WC\\UUCP.LOG \xe4Z\x7f");
}

TEST_F(DosPathTest, HostErrorsAreNotTakenForMissingNames) {
  platform.fault = [](std::string_view, const std::string& path) {
    return path.starts_with("WC") ? EIO : 0;
  };
  std::string host;
  EXPECT_EQ(ResolvePath(platform, "WC\\UUCP.LOG", host), EIO);
  EXPECT_EQ(ResolvePath(platform, "FILE.TXT", host), 0);
}

TEST_F(DosPathTest, CountsMatchingEntries) {
  struct Case {
    std::string pattern;
    int count;
  };
  const Case cases[] = {
      {"FILE.TXT", 1},
      {"file.txt", 1},
      {".HIDDEN", 1},
      {"WC", 1},  // a directory
      {"wc\\sub", 1},
      {"VARIANTS\\AB.TXT", 1},  // one name, however many case variants
      {"VARIANTS\\A?.TXT", 3},
      {"VARIANTS\\*", 5},  // with "." and ".."
      {"WC\\*.LOG", 2},
      {"WC/*.log", 2},
      {"WC\\U?CP.*", 1},
      {"WC\\?.LOG", 0},
      {"WC\\*.*", 5},  // "." and ".." match too; "sub" has no dot
      {"WC\\*", 6},
      {".*", 3},  // ".hidden", "." and ".."
      {"*.TXT", 1},
      {Upper(tree.Dos("WC\\*.LOG")), 2},
      {"MISSING.TXT", 0},
      {"NOPE\\*", 0},
      {"FILE.TXT\\*", 0},
      {"D:*", 0},
      {"WC\\", 0},  // no last name
      {"", 0},
      {std::string("\0FILE.TXT", 9), 0},
      {std::string("FILE.TXT\0JUNK", 13), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountMatchingFiles(platform, c.pattern), c.count) << c.pattern;
  }
}

// A link found in another case is what it points to: a directory to walk
// into, a file, or (dangling) a name that is no directory; a dangling one
// beside does not spoil the listing.
TEST_F(DosPathTest, LinksFoundByCaseAreWhatTheyPointTo) {
  tree.File("LINKS/uucp.log");
  tree.File("TARGET/wc.log");
  fs::create_directory_symlink(tree.Root() / "TARGET", tree.Root() / "LINKS/home");
  fs::create_symlink(tree.Root() / "TARGET/wc.log", tree.Root() / "LINKS/file.log");
  fs::create_symlink("nowhere", tree.Root() / "LINKS/zz-dangling");
  std::string host;
  EXPECT_EQ(ResolvePath(platform, "LINKS\\UUCP.LOG", host), 0);
  EXPECT_EQ(CountMatchingFiles(platform, "LINKS\\UUCP.LOG"), 1);
  EXPECT_EQ(CountMatchingFiles(platform, "LINKS\\*.LOG"), 2);
  ASSERT_EQ(ResolvePath(platform, "LINKS\\HOME\\WC.LOG", host), 0);
  EXPECT_EQ(fs::path(host).filename(), "wc.log");
  EXPECT_TRUE(fs::equivalent(host, tree.Root() / "TARGET/wc.log"));
  EXPECT_EQ(ResolvePath(platform, "LINKS\\FILE.LOG\\X", host), ENOTDIR);
  EXPECT_EQ(ResolvePath(platform, "LINKS\\ZZ-DANGLING\\X", host), ENOTDIR);
  EXPECT_EQ(CountMatchingFiles(platform, "LINKS\\ZZ-DANGLING"), 1);
}

TEST_F(DosPathTest, RootHasNoDotEntries) {
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/")) ++entries;
  EXPECT_EQ(CountMatchingFiles(platform, "C:\\*"), entries);
  EXPECT_EQ(CountMatchingFiles(platform, "C:\\.."), 1);
}

}  // namespace
}  // namespace grpaudit::dos

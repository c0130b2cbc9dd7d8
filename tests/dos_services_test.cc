/*
 * Exercises the DOS-style file services on a temporary directory tree: opening and closing, block
 * reads, the current directory and the search along PATH. Arguments go by reference and carry
 * results back, with the status in ECode: 0 for success, otherwise 256 plus a DOS error number,
 * such as 258 for a missing file or 262 for a handle that is not open. Strings act as fixed
 * buffers, whose size is the room a service has and whose text ends at a NUL. Host failures are
 * injected through the fake platform's fault hook.
 */
#include "dos/dos_services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes.h"
#include "temp_tree.h"

namespace grpaudit::dos {
namespace {

using testing::FakePlatform;
using testing::TempTree;
using testing::WorkingDirectory;

// The text a service wrote into `buffer`: up to its NUL.
std::string Written(const std::string& buffer) { return buffer.substr(0, buffer.find('\0')); }

// Wraps the by-reference calls so that a test can compare one status. ECode starts at -1, so a
// service that left it unset would match none of the expected values.
class DosServicesTest : public ::testing::Test {
 protected:
  // Opens `name` as the configuration phase does; gives ECode.
  std::int16_t Open(std::string name, std::int16_t& handle) {
    std::int16_t function = 0, access = 0x40, attribute = 0, ECode = -1;
    name.push_back('\0');
    services.OpenFile(function, name, access, attribute, handle, ECode);
    return ECode;
  }
  // Closing goes through OpenFile too, with an empty name. The handle is passed by value, so the
  // caller's variable keeps its number and a second close of it can be tried.
  std::int16_t Close(std::int16_t handle) {
    std::int16_t function = 0, access = 0, attribute = 0, ECode = -1;
    std::string empty;
    services.OpenFile(function, empty, access, attribute, handle, ECode);
    return ECode;
  }
  std::int16_t Search(std::string& directory) {
    // Length 13 takes in the literal's own NUL after the 12 characters of the name.
    std::string name("MAKEWILD.DAT", 13);
    std::int16_t attribute = 0, ECode = -1;
    services.SearchPath(name, attribute, directory, ECode);
    return ECode;
  }

  // The order of these members matters: services is built on platform, and inside needs the tree's
  // root. Destruction runs backwards, so inside is gone before the tree is.
  FakePlatform platform;
  DosServices services{platform};
  TempTree tree;
  WorkingDirectory inside{tree.Root()};
};

TEST_F(DosServicesTest, OpenStatusesAndDeviceErrors) {
  tree.File("MAKEWILD.DAT", "x");
  std::int16_t handle = 0;
  EXPECT_EQ(Open("makewild.dat", handle), 0);
  EXPECT_EQ(Close(handle), 0);
  EXPECT_EQ(Open("MISSING.DAT", handle), 258);
  // A device error fails the request as DOS's critical-error handler would.
  platform.fault = [](std::string_view operation, const std::string&) {
    // Only the open itself fails; looking the name up still works. The file is thus found, and the
    // status is 339 (256 + 83) and not 258.
    return operation == "OpenRegular" ? EIO : 0;
  };
  EXPECT_EQ(Open("MAKEWILD.DAT", handle), 339);
}

TEST_F(DosServicesTest, OpenAndCloseStatuses) {
  tree.File("WC/MAKEWILD.DAT");
  tree.Dir("WC/SUB");
  std::int16_t handle = 0;
  EXPECT_EQ(Open("NOPE.DAT", handle), 258);
  EXPECT_EQ(Open("NODIR\\MAKEWILD.DAT", handle), 259);
  EXPECT_EQ(Open("D:\\WC\\MAKEWILD.DAT", handle), 271);
  EXPECT_EQ(Open("WC\\SUB", handle), 261);  // a directory is not a file
  // Nor is a named pipe or a device: refused at once, never waited on.
  ASSERT_EQ(::mkfifo((tree.Root() / "PIPE.DAT").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", tree.Root() / "ZERO.DAT");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Open("PIPE.DAT", handle), 261);
  EXPECT_EQ(Open("ZERO.DAT", handle), 261);
  // Opening a pipe for reading normally blocks until a writer comes, so the time limit tells a
  // refusal from a wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // The refused opens have left the caller's handle as it was.
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(Close(5), 262);

  std::int16_t first = 0, second = 0;
  ASSERT_EQ(Open("wc\\makewild.dat", first), 0);
  ASSERT_EQ(Open(tree.Dos("WC/MAKEWILD.DAT"), second), 0);
  // Handles start at 5, as DOS keeps 0 to 4 for the standard devices. The same file opened twice
  // gets two handles.
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, 6);
  EXPECT_EQ(Close(first), 0);
  EXPECT_EQ(Close(first), 262);
  EXPECT_EQ(Open("WC\\MAKEWILD.DAT", first), 0);
  EXPECT_EQ(first, 5);  // the lowest free handle again

  services.CloseAllFiles();
  EXPECT_EQ(Close(first), 262);
  EXPECT_EQ(Close(second), 262);
}

// A read takes the smallest of the count, the block's size and what is left in the file, and puts
// that number back into count. The ten bytes come as 4, 2 and 4, each read starting where the last
// one ended.
TEST_F(DosServicesTest, ReadBlockHonoursCountAndGoesOnWhereItStopped) {
  tree.File("DATA.BIN", "0123456789");
  std::int16_t handle = 0;
  ASSERT_EQ(Open("DATA.BIN", handle), 0);
  std::int16_t function = 0, count = 4, ECode = -1;
  std::string block(6, ' ');
  services.ReadBlock(handle, function, block, count, ECode);
  EXPECT_EQ(ECode, 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(block, "0123  ");

  // Never more than the destination holds.
  block = std::string(2, ' ');
  count = 1280;
  services.ReadBlock(handle, function, block, count, ECode);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(block, "45");
  block = "abcdef";
  count = 1280;
  services.ReadBlock(handle, function, block, count, ECode);
  EXPECT_EQ(ECode, 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(block, "6789ef");  // the rest keeps what it held

  // At the end of the file the status is still 0; a count of 0 is the only sign.
  services.ReadBlock(handle, function, block, count, ECode);
  EXPECT_EQ(ECode, 0);
  EXPECT_EQ(count, 0);

  std::int16_t notOpen = 9;
  count = 4;
  services.ReadBlock(notOpen, function, block, count, ECode);
  EXPECT_EQ(ECode, 262);
  // A failed read leaves count alone, so the status has to be looked at before the count.
  EXPECT_EQ(count, 4);
}

TEST_F(DosServicesTest, CurrentDirectoryInDosForm) {
  // Deeper than DOS's 67 characters.
  const std::string deep = "a-rather-long-directory-name/another-long-directory-name/Wild Cat";
  tree.Dir(deep);
  std::int16_t function = 1, drive = 0, ECode = -1;
  std::string directory(kMaxPathLength, ' ');
  {
    WorkingDirectory there(tree.Root() / deep);
    services.CurrentDirectory(function, drive, directory, ECode);
  }
  EXPECT_EQ(ECode, 0);
  // Drive 0 asks for the default drive and comes back as 3, which is C:.
  EXPECT_EQ(drive, 3);
  // The directory comes without its leading "C:\", hence substr(3).
  EXPECT_EQ(Written(directory), tree.Dos(deep).substr(3));
  EXPECT_EQ(directory.size(), std::size_t{kMaxPathLength});

  directory = std::string(67, ' ');
  {
    WorkingDirectory root("/");
    services.CurrentDirectory(function, drive, directory, ECode);
  }
  EXPECT_EQ(ECode, 0);
  // For the root the text is empty: one NUL is written and the other 66 characters stay.
  EXPECT_EQ(directory, '\0' + std::string(66, ' '));

  // Too small a buffer is a failure, and nothing is written into it.
  directory = std::string(3, ' ');
  // Only the low byte is the drive. The high byte has to come through unchanged, so 0x0100 turns
  // into 0x0103.
  drive = 0x0100;
  services.CurrentDirectory(function, drive, directory, ECode);
  EXPECT_GT(ECode, 256);
  EXPECT_EQ(directory, "   ");
  EXPECT_EQ(drive, 0x0103);

  drive = 4;  // D:
  directory = std::string(67, ' ');
  services.CurrentDirectory(function, drive, directory, ECode);
  EXPECT_EQ(ECode, 271);
  // The drive comes back as 3 even though the request for D: failed.
  EXPECT_EQ(drive, 3);
}

// PATH is split at colons, and the directory that holds the file is given back as PATH spells it.
// A missing directory is passed over, but an empty element ends the search even when a later one
// would match.
TEST_F(DosServicesTest, SearchPathAlongPath) {
  tree.File("ONE/makewild.dat");
  tree.File("TWO/MAKEWILD.DAT");
  tree.Dir("EMPTY/MAKEWILD.DAT");  // a directory does not count
  const std::string one = tree.Root() / "ONE", two = tree.Root() / "TWO";
  const std::string empty = tree.Root() / "EMPTY";
  struct Case {
    std::string path;
    std::int16_t ECode;
    std::string directory;
  };
  const Case cases[] = {
      {empty + ":" + two, 0, two},
      {empty + ":" + one + "/", 0, one + "/"},  // as written, not doubled
      {"ONE\\", 0, "ONE\\"},
      {"missing:" + two, 0, two},
      {"D:\\X:" + two, 0, two},       // host PATH: "D" and "\X" are elements
      {empty + "::" + two, 258, ""},  // an empty element ends the search
      {":" + two, 258, ""},
      {empty, 258, ""},
  };
  for (const Case& c : cases) {
    platform.environment = {{"PATH", c.path}};
    std::string directory(kMaxPathLength, ' ');
    EXPECT_EQ(Search(directory), c.ECode) << c.path;
    if (c.ECode == 0) {
      EXPECT_EQ(Written(directory), c.directory) << c.path;
    } else {
      // On failure the buffer is untouched, not even cut short by a NUL.
      EXPECT_EQ(directory, std::string(kMaxPathLength, ' ')) << c.path;
    }
  }
  platform.environment.clear();
  std::string directory(67, ' ');
  EXPECT_EQ(Search(directory), 258);
  EXPECT_EQ(directory, std::string(67, ' '));

  // An element that does not fit the caller's buffer is passed over.
  platform.environment = {{"PATH", one + ":TWO"}};
  // Four characters hold "TWO" and its NUL exactly, while the full path of ONE is too long.
  directory = std::string(4, ' ');
  EXPECT_EQ(Search(directory), 0);
  EXPECT_EQ(Written(directory), "TWO");

  // Created last, because the current directory is looked in before PATH and this file would
  // satisfy each search above. The answer for it is an empty directory name.
  tree.File("MAKEWILD.DAT");
  directory = std::string(67, ' ');
  EXPECT_EQ(Search(directory), 0);
  EXPECT_EQ(directory[0], '\0');
}

// A directory listed again and again along PATH, in any spelling, is
// looked in once: a miss there costs a listing of the whole directory.
TEST_F(DosServicesTest, SearchPathLooksInEachDirectoryOnce) {
  tree.File("WC/MAKEWILD.DAT");
  const std::string big = tree.Dir("BIG"), wc = tree.Root() / "WC";
  std::string path;
  // Three spellings take turns, with one slash, none and two at the end, so comparing the elements
  // as plain text would still list BIG three times.
  for (int i = 0; i < 100; ++i) path += big + (i % 3 == 0 ? "/:" : i % 3 == 1 ? ":" : "//:");
  platform.environment = {{"PATH", path + wc}};
  int listings = 0;
  platform.fault = [&](std::string_view operation, const std::string& at) {
    listings += operation == "ListDirectory" && at.starts_with(big);
    return 0;
  };
  std::string directory(kMaxPathLength, ' ');
  EXPECT_EQ(Search(directory), 0);
  EXPECT_EQ(Written(directory), wc);
  EXPECT_EQ(listings, 1);
}

// Every host call below BAD fails, yet the search goes on to GOOD and returns 0. The error is
// treated like a miss here, whereas Open reports it as 339.
TEST_F(DosServicesTest, DeviceErrorInOnePathDirectoryDoesNotStopTheNext) {
  tree.File("BAD/MAKEWILD.DAT");
  tree.File("GOOD/MAKEWILD.DAT");
  const std::string bad = tree.Root() / "BAD", good = tree.Root() / "GOOD";
  platform.fault = [bad](std::string_view, const std::string& path) {
    return path.starts_with(bad) ? EIO : 0;
  };
  platform.environment = {{"PATH", bad + ":" + good}};
  std::string directory(kMaxPathLength, ' ');
  EXPECT_EQ(Search(directory), 0);
  EXPECT_EQ(Written(directory), good);
}

}  // namespace
}  // namespace grpaudit::dos

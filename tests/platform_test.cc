// The host platform itself, where the program's safety rests on what a call
// refuses: files of others never opened for writing, configuration files
// that are not regular never waited on, and paths deeper than the host takes
// at once.

#include "platform/platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/random_bytes.h"
#include "temp_tree.h"

namespace grpaudit::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

// The largest pipe buffer an unprivileged process may ask for.
int MostPipeBuffer() {
  int most = 1 << 20;
  if (FILE* f = std::fopen("/proc/sys/fs/pipe-max-size", "r")) {
    if (std::fscanf(f, "%d", &most) != 1) most = 1 << 20;
    std::fclose(f);
  }
  return most;
}

// From now on every write(2) of this process to `fd` returns 0 and writes
// nothing, as a broken device or file system may answer.
bool WritesReturnZero(int fd) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(fd), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A write that takes nothing, again and again, is a failed write, not one
// to try for ever.
TEST(PlatformTest, AWriteThatTakesNothingFails) {
  TempTree tree;
  const std::string file = (tree.Root() / "REPORT").string();
  EXPECT_EXIT(
      {
        ::alarm(5);
        int fd = -1;
        if (SystemPlatform().CreateNew(file, 0600, fd) != 0 || !WritesReturnZero(fd)) ::_exit(2);
        ::_exit(SystemPlatform().Write(fd, "report", 6) == ENOSPC ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Whatever stands at the name (a file, a link to one, a link to nowhere),
// the exclusive create leaves it alone.
TEST(PlatformTest, CreateNewNeverOpensWhatIsThere) {
  TempTree tree;
  const fs::path file = tree.File("LEFT", "another run's");
  fs::create_symlink(file, tree.Root() / "LINK");
  fs::create_symlink(tree.Root() / "NOWHERE", tree.Root() / "DANGLING");
  for (const char* name : {"LEFT", "LINK", "DANGLING"}) {
    int fd = -1;
    EXPECT_EQ(SystemPlatform().CreateNew((tree.Root() / name).string(), 0600, fd), EEXIST) << name;
    EXPECT_EQ(fd, -1) << name;
  }
  EXPECT_EQ(tree.Read("LEFT"), "another run's");
  EXPECT_FALSE(fs::exists(tree.Root() / "NOWHERE"));
}

// A configuration file must be a regular one, and the answer comes at once;
// a log may still be a named pipe, whose writer the open then waits for.
TEST(PlatformTest, OpenRegularRefusesAtOnceWhatIsNotAFile) {
  TempTree tree;
  const fs::path pipe = tree.Root() / "PIPE";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  tree.File("FILE", "x");
  tree.Dir("DIR");
  const struct {
    std::string path;
    int error;
  } cases[] = {{pipe.string(), EACCES},
               {"/dev/null", EACCES},
               {(tree.Root() / "DIR").string(), EACCES},
               {(tree.Root() / "FILE").string(), 0},
               {(tree.Root() / "MISSING").string(), ENOENT}};
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    int fd = -1;
    EXPECT_EQ(SystemPlatform().OpenRegular(c.path, fd), c.error) << c.path;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.path;
    if (c.error == 0) {
      // Blocking again, as the readers expect.
      EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
      char byte = 0;
      std::size_t got = 0;
      EXPECT_EQ(SystemPlatform().Read(fd, &byte, 1, got), 0);
      EXPECT_EQ(got, 1u);
      SystemPlatform().Close(fd);
    } else {
      EXPECT_EQ(fd, -1) << c.path;
    }
  }
  const int writer = ::open(pipe.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "y", 1), 1);
  int fd = -1;
  ASSERT_EQ(SystemPlatform().OpenRead(pipe.string(), fd), 0);
  char byte = 0;
  std::size_t got = 0;
  EXPECT_EQ(SystemPlatform().Read(fd, &byte, 1, got), 0);
  EXPECT_EQ(byte, 'y');
  SystemPlatform().Close(fd);
  ::close(writer);
}

// A log through a pipe: the writer and the scan take turns at every
// buffer's worth, so the open asks for the largest buffer the host allows.
TEST(PlatformTest, APipeOpenedForReadingGetsALargerBuffer) {
  TempTree tree;
  const std::string pipe = (tree.Root() / "pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Opened for writing too (non-blocking, and no reader needed on Linux
  // for O_RDWR), so that the open for reading does not wait.
  const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const int before = ::fcntl(writer, F_GETPIPE_SZ);
  int fd = -1;
  ASSERT_EQ(SystemPlatform().OpenRead(pipe, fd), 0);
  EXPECT_GE(::fcntl(fd, F_GETPIPE_SZ), std::min(1 << 20, MostPipeBuffer()));
  EXPECT_GT(::fcntl(fd, F_GETPIPE_SZ), before);
  SystemPlatform().Close(fd);
  ::close(writer);
}

// Only a file on a disk is read without a wait before each read; a pipe
// with nothing in it yet is not.
TEST(PlatformTest, OnlyAFileOnADiskIsAlwaysReady) {
  TempTree tree;
  const std::string pipe = (tree.Root() / "pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  int fd = -1;
  ASSERT_EQ(SystemPlatform().OpenRead(pipe, fd), 0);
  EXPECT_FALSE(SystemPlatform().AlwaysReady(fd));
  SystemPlatform().Close(fd);
  ::close(writer);
  ASSERT_EQ(SystemPlatform().OpenRead(tree.File("log", "x").string(), fd), 0);
  EXPECT_TRUE(SystemPlatform().AlwaysReady(fd));
  SystemPlatform().Close(fd);
}

// A tree deeper than the host's longest path: every call by path reaches
// into it.
TEST(PlatformTest, PathsLongerThanTheHostTakesAtOnce) {
  TempTree tree;
  const std::string step(250, 's');
  std::string deep = tree.Root().string();
  int at = ::open(deep.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(::mkdirat(at, step.c_str(), 0755), 0);
    const int next = ::openat(at, step.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    at = next;
    deep += "/" + step;
  }
  ::close(at);
  ASSERT_GT(deep.size(), 4096u);
  Platform& host = SystemPlatform();
  const std::string file = deep + "/FILE", moved = deep + "/MOVED";

  int fd = -1;
  ASSERT_EQ(host.CreateNew(file, 0600, fd), 0);
  EXPECT_EQ(host.Write(fd, "data", 4), 0);
  EXPECT_EQ(host.Close(fd), 0);
  bool isDirectory = true;
  EXPECT_EQ(host.IsDirectory(file, isDirectory), 0);
  EXPECT_FALSE(isDirectory);
  EXPECT_EQ(host.CheckWritable(file), 0);
  FileOwnership found;
  EXPECT_EQ(host.Ownership(file, found), 0);
  EXPECT_EQ(found.mode & 0777, 0600u);
  EXPECT_EQ(host.Rename(file, moved), 0);
  std::vector<DirEntry> entries;
  EXPECT_EQ(host.ListDirectory(deep, entries), 0);
  EXPECT_EQ(entries.size(), 3u);  // ".", ".." and MOVED
  ASSERT_EQ(host.OpenRegular(moved, fd), 0);
  char text[4] = {};
  std::size_t got = 0;
  EXPECT_EQ(host.Read(fd, text, sizeof text, got), 0);
  EXPECT_EQ(std::string(text, got), "data");
  EXPECT_EQ(host.Close(fd), 0);
  EXPECT_EQ(host.Remove(moved), 0);
  EXPECT_EQ(host.IsDirectory(moved, isDirectory), ENOENT);
}

// What a killed run left goes; a file of a run at work (held from its
// creation, through a second descriptor, named late or not at all), another
// user's file, and what is no regular file stay, and nothing of them is
// opened in a way that waits.
TEST(PlatformTest, RemoveLeftoverTakesOnlyAnUnheldFileOfItsUser) {
  TempTree tree;
  Platform& host = SystemPlatform();
  auto path = [&](const std::string& name) { return (tree.Root() / name).string(); };
  tree.File("LEFT", "killed");
  EXPECT_EQ(host.RemoveLeftover(path("LEFT")), 0);
  EXPECT_FALSE(fs::exists(path("LEFT")));
  EXPECT_EQ(host.RemoveLeftover(path("LEFT")), ENOENT);

  int fd = -1, copy = -1;
  ASSERT_EQ(host.CreateNew(path("HELD"), 0600, fd), 0);
  EXPECT_EQ(host.RemoveLeftover(path("HELD")), EWOULDBLOCK);
  ASSERT_EQ(host.Duplicate(fd, copy), 0);
  EXPECT_EQ(host.Close(fd), 0);
  EXPECT_EQ(host.RemoveLeftover(path("HELD")), EWOULDBLOCK);
  EXPECT_EQ(host.Close(copy), 0);
  EXPECT_EQ(host.RemoveLeftover(path("HELD")), 0);

  if (host.CreateUnnamed(tree.Root().string(), 0600, fd) == 0) {
    ASSERT_EQ(host.Link(fd, path("LINKED")), 0);
    EXPECT_EQ(host.RemoveLeftover(path("LINKED")), EWOULDBLOCK);
    EXPECT_EQ(host.Close(fd), 0);
    EXPECT_EQ(host.RemoveLeftover(path("LINKED")), 0);
  }

  ASSERT_EQ(::mkfifo(path("PIPE").c_str(), 0600), 0);
  tree.File("FILE", "someone's");
  fs::create_symlink(path("FILE"), path("SYMLINK"));
  tree.Dir("DIR");
  std::vector<std::string> kept = {"PIPE", "SYMLINK", "DIR"};
  if (::geteuid() == 0) {
    tree.File("OTHERS", "another user's");
    ASSERT_EQ(::chown(path("OTHERS").c_str(), 65534, 65534), 0);
    kept.push_back("OTHERS");
  }
  for (const std::string& name : kept) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(host.RemoveLeftover(path(name)), EPERM) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << name;
    EXPECT_TRUE(fs::exists(fs::symlink_status(path(name)))) << name;
  }
  EXPECT_EQ(tree.Read("FILE"), "someone's");
}

// Every byte of the buffer is drawn, not only a first piece: over four
// draws no place stays zero but by a chance of 2^-32.
TEST(FillRandomTest, FillsTheWholeBuffer) {
  std::vector<unsigned char> seen(300, 0);
  for (int draw = 0; draw < 4; ++draw) {
    std::vector<unsigned char> bytes(seen.size(), 0);
    FillRandom(bytes.data(), bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) seen[i] |= bytes[i];
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0);
  // The library's four bytes a call stop at the buffer's end.
  std::vector<unsigned char> library(7, 0);
  FillRandomFromLibrary(library.data(), library.size() - 2);
  EXPECT_EQ(library[5] | library[6], 0);
}

}  // namespace
}  // namespace grpaudit::platform

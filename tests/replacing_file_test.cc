#include "report/replacing_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "failure/failure.h"
#include "fakes.h"
#include "platform/fatal_signals.h"
#include "temp_tree.h"

namespace grpaudit {
namespace {

namespace fs = std::filesystem;
using testing::FakePlatform;
using testing::TempTree;
using testing::WorkingDirectory;

const std::string kEarlier = "an earlier report\r\n";
const std::string kNew = "the new report\r\n";
constexpr char kTarget[] = "GRPAUDIT.RPT";

// Where the file system offers files without a name they are used; the
// fallback, a random name created at once, is what a platform that answers
// EOPNOTSUPP gets.
enum class Kind { kUnnamed, kNamed };

std::string KindName(Kind kind) { return kind == Kind::kUnnamed ? "unnamed" : "named"; }

bool UnnamedFilesWork() {
  int fd = -1;
  if (platform::SystemPlatform().CreateUnnamed(".", 0600, fd) != 0) return false;
  platform::SystemPlatform().Close(fd);
  return true;
}

// Writes `text` as the new target; 0, or the failure number it failed with.
int Replace(platform::Platform& platform, const std::string& text) {
  try {
    ReplacingFile file(platform, kTarget);
    file.Write(text);
    file.Commit();
  } catch (const Failure& failure) {
    return failure.number;
  }
  return 0;
}

class ReplacingFileTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (kind == Kind::kUnnamed && !UnnamedFilesWork()) GTEST_SKIP() << "no files without a name";
    FailOnly("", 0);
  }
  // Fails `operation` with `error`; everything else works as the kind has it.
  void FailOnly(std::string_view operation, int error) {
    platform.fault = [this, operation = std::string(operation), error](std::string_view op,
                                                                       const std::string&) {
      if (kind == Kind::kNamed && op == "CreateUnnamed") return EOPNOTSUPP;
      return op == operation ? error : 0;
    };
  }
  static mode_t Mode(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }

  const Kind kind = GetParam();
  TempTree tree;
  WorkingDirectory here{tree.Root()};
  FakePlatform platform;
};

INSTANTIATE_TEST_SUITE_P(Kinds, ReplacingFileTest, ::testing::Values(Kind::kUnnamed, Kind::kNamed),
                         [](const auto& info) { return KindName(info.param); });

// A private report stays private, and no more open while it is written; a
// new one gets what a new file gets. The set-user-id, set-group-id and
// sticky bits mean nothing for a text and are not carried over.
TEST_P(ReplacingFileTest, KeepsTheEarlierMode) {
  const mode_t mask = ::umask(022);
  std::set<mode_t> whileWritten;
  platform.after = [&](std::string_view operation, const std::string& path) {
    if (operation == "CreateNew" || operation == "Link") whileWritten.insert(Mode(path));
  };
  const struct {
    mode_t earlier, kept;
  } cases[] = {{0600, 0600},  {0640, 0640},  {0604, 0604},  {0660, 0660}, {0666, 0666},
               {04755, 0755}, {02640, 0640}, {01666, 0666}, {07777, 0777}};
  for (const auto& c : cases) {
    tree.File(kTarget, kEarlier);
    ASSERT_EQ(::chmod(kTarget, c.earlier), 0);
    ASSERT_EQ(Mode(kTarget), c.earlier);
    whileWritten.clear();
    EXPECT_EQ(Replace(platform, kNew), 0);
    EXPECT_EQ(tree.Read(kTarget), kNew);
    EXPECT_EQ(Mode(kTarget), c.kept) << std::oct << c.earlier;
    for (mode_t seen : whileWritten) EXPECT_EQ(seen & ~c.kept, 0u) << std::oct << seen;
  }
  fs::remove(tree.Root() / kTarget);
  EXPECT_EQ(Replace(platform, kNew), 0);
  EXPECT_EQ(Mode(kTarget), 0644u);
  ::umask(mask);
  EXPECT_EQ(tree.Entries(), std::vector<std::string>{kTarget});
}

// Only root may give a file away: there the earlier owner and group stay.
TEST_P(ReplacingFileTest, KeepsTheEarlierOwnerAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  constexpr uid_t kNobody = 65534;
  tree.File(kTarget, kEarlier);
  ASSERT_EQ(::chown(kTarget, kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(kTarget, 0600), 0);
  EXPECT_EQ(Replace(platform, kNew), 0);
  struct stat st {};
  ASSERT_EQ(::stat(kTarget, &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Leftovers of earlier runs, the old numbered names among them, and names
// that happen to be taken never stop a run, and nothing of them is touched.
TEST_P(ReplacingFileTest, NoNumberOfLeftoversStopsARun) {
  for (int i = 1; i <= 1000; ++i) tree.File(".GRPAUDIT.RPT.tmp" + std::to_string(i), "left");
  tree.File(kTarget, kEarlier);
  std::set<std::string> tried;
  int taken = 20;
  platform.fault = [&](std::string_view operation, const std::string& path) {
    if (operation == "CreateUnnamed" && kind == Kind::kNamed) return EOPNOTSUPP;
    if (operation != "CreateNew" && operation != "Link") return 0;
    tried.insert(path);
    return taken-- > 0 ? EEXIST : 0;
  };
  EXPECT_EQ(Replace(platform, kNew), 0);
  EXPECT_EQ(tree.Read(kTarget), kNew);
  EXPECT_EQ(tried.size(), 21u);  // a fresh name each time
  EXPECT_EQ(tree.Entries().size(), 1001u);
  EXPECT_EQ(tree.Read(".GRPAUDIT.RPT.tmp1000"), "left");
}

// What killed runs left under a fresh name goes with the next run that
// finds no other at work; names that only look alike stay, and so does what
// has such a name but is no regular file of this user (a pipe, a link, a
// directory, another user's backup in a shared directory).
TEST_P(ReplacingFileTest, LeftoversOfKilledRunsAreRemoved) {
  const std::vector<std::string> leftovers = {".GRPAUDIT.RPT.AbCdEfGh0123",
                                              ".GRPAUDIT.RPT.ZZZZZZZZZZZZ"};
  std::vector<std::string> kept = {".GRPAUDIT.RPT.tmp1",          ".GRPAUDIT.RPT.AbCdEfGh012",
                                   ".GRPAUDIT.RPT.AbCdEfGh01234", ".GRPAUDIT.RPT.AbCdEfGh-123",
                                   ".OTHER.RPT.AbCdEfGh0123",     "GRPAUDIT.RPT.AbCdEfGh0123"};
  for (const std::string& name : leftovers) tree.File(name, "killed");
  for (const std::string& name : kept) tree.File(name, "someone's");
  ASSERT_EQ(::mkfifo(".GRPAUDIT.RPT.PIPE00000000", 0600), 0);
  fs::create_symlink(kept[0], ".GRPAUDIT.RPT.LINK00000000");
  tree.Dir(".GRPAUDIT.RPT.DIR000000000");
  kept.insert(kept.end(), {".GRPAUDIT.RPT.PIPE00000000", ".GRPAUDIT.RPT.LINK00000000",
                           ".GRPAUDIT.RPT.DIR000000000"});
  if (::geteuid() == 0) {
    tree.File(".GRPAUDIT.RPT.202612241530", "another user's backup");
    ASSERT_EQ(::chown(".GRPAUDIT.RPT.202612241530", 65534, 65534), 0);
    kept.push_back(".GRPAUDIT.RPT.202612241530");
  }
  tree.File(kTarget, kEarlier);
  EXPECT_EQ(Replace(platform, kNew), 0);
  EXPECT_EQ(tree.Read(kTarget), kNew);
  std::vector<std::string> expected = kept;
  expected.push_back(kTarget);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tree.Entries(), expected);
}

// A run at work keeps its file, named or not, while others come and go; a
// run that comes meanwhile removes no leftover, and the next alone does.
TEST_P(ReplacingFileTest, ALiveRunsFileIsNeverRemoved) {
  tree.File(kTarget, kEarlier);
  tree.File(".GRPAUDIT.RPT.AAAAAAAAAAAA", "killed");
  {
    ReplacingFile live(platform, kTarget);
    EXPECT_FALSE(fs::exists(tree.Root() / ".GRPAUDIT.RPT.AAAAAAAAAAAA"));
    tree.File(".GRPAUDIT.RPT.BBBBBBBBBBBB", "killed meanwhile");
    live.Write(kEarlier + kNew);
    EXPECT_EQ(Replace(platform, kNew), 0);
    EXPECT_EQ(Replace(platform, kNew), 0);
    // Beside the target and the newer leftover, the live file, when it has
    // a name.
    EXPECT_EQ(tree.Entries().size(), kind == Kind::kNamed ? 3u : 2u);
    EXPECT_TRUE(fs::exists(tree.Root() / ".GRPAUDIT.RPT.BBBBBBBBBBBB"));
    live.Commit();
  }
  EXPECT_EQ(tree.Read(kTarget), kEarlier + kNew);
  EXPECT_EQ(Replace(platform, kNew), 0);
  EXPECT_EQ(tree.Entries(), std::vector<std::string>{kTarget});
}

// A run that could not lock the directory (it may not read it) keeps its
// file, whatever other runs do meanwhile: before each of its steps another
// run replaces the target and so looks for leftovers.
TEST_P(ReplacingFileTest, ARunWithoutTheDirectoryLockKeepsItsFile) {
  tree.File(kTarget, kEarlier);
  FakePlatform other;
  other.fault = [this](std::string_view op, const std::string&) {
    return kind == Kind::kNamed && op == "CreateUnnamed" ? EOPNOTSUPP : 0;
  };
  std::vector<std::string> steps;
  platform.fault = [&](std::string_view op, const std::string&) {
    if (op == "LockDirectory") return EACCES;
    if (kind == Kind::kNamed && op == "CreateUnnamed") return EOPNOTSUPP;
    // Up to the rename, which the other run would then undo.
    if (std::find(steps.begin(), steps.end(), "Rename") != steps.end()) return 0;
    steps.emplace_back(op);
    EXPECT_EQ(Replace(other, kEarlier), 0) << op;
    return 0;
  };
  EXPECT_EQ(Replace(platform, kNew), 0);
  EXPECT_EQ(tree.Read(kTarget), kNew);
  EXPECT_EQ(steps.back(), "Rename");
  platform.fault = nullptr;
  EXPECT_EQ(tree.Entries(), std::vector<std::string>{kTarget});
}

// A run of another user in a directory it may write but not read (so it
// cannot lock it) keeps its file while a run of root replaces the report
// and looks for leftovers there, just before the first one's rename.
TEST_P(ReplacingFileTest, ARunOfAnotherUserKeepsItsFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may start a run as another user";
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(::chmod(".", 0733), 0);
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(go[1]);
    int status = 100;
    if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
      platform.fault = [&](std::string_view op, const std::string&) {
        if (kind == Kind::kNamed && op == "CreateUnnamed") return EOPNOTSUPP;
        char byte = 0;
        if (op == "Rename" && (::write(ready[1], "r", 1) != 1 || ::read(go[0], &byte, 1) != 1)) {
          return EIO;
        }
        return 0;
      };
      status = Replace(platform, kNew);
    }
    ::_exit(status);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char byte = 0;
  EXPECT_EQ(::read(ready[0], &byte, 1), 1);
  FakePlatform root;
  root.fault = [this](std::string_view op, const std::string&) {
    return kind == Kind::kNamed && op == "CreateUnnamed" ? EOPNOTSUPP : 0;
  };
  EXPECT_EQ(Replace(root, kEarlier), 0);
  EXPECT_EQ(::write(go[1], "g", 1), 1);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(tree.Read(kTarget), kNew);
  ::close(ready[0]);
  ::close(go[1]);
  ::chmod(".", 0700);
}

// Another process holding a lock on the directory (`flock -x .`) holds no
// run: it goes on without the shared lock at once and, not alone there,
// removes nothing.
TEST_P(ReplacingFileTest, NoRunWaitsForAnotherLockOnTheDirectory) {
  tree.File(kTarget, kEarlier);
  tree.File(".GRPAUDIT.RPT.AAAAAAAAAAAA", "killed, or a file of a run that may not lock");
  for (const int lock : {LOCK_EX, LOCK_SH}) {
    const int held = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, lock), 0);
    EXPECT_EXIT(
        {
          ::alarm(5);
          ::_exit(Replace(platform, kNew));
        },
        ::testing::ExitedWithCode(0), "");
    ::close(held);
    EXPECT_EQ(tree.Read(kTarget), kNew);
    EXPECT_TRUE(fs::exists(".GRPAUDIT.RPT.AAAAAAAAAAAA"));
    tree.File(kTarget, kEarlier);
  }
}

TEST_P(ReplacingFileTest, AFailureLeavesTheEarlierFileAndNothingElse) {
  const struct {
    const char* operation;
    int error;
    int number;
    Kind onlyFor;  // the kind that makes this call
    bool both;
  } cases[] = {
      {"Write", ENOSPC, 61, Kind::kUnnamed, true},
      {"Adopt", EIO, 57, Kind::kUnnamed, true},
      {"Sync", EIO, 57, Kind::kUnnamed, true},
      {"Rename", EIO, 57, Kind::kUnnamed, true},
      {"Ownership", EACCES, 70, Kind::kUnnamed, true},
      {"CreateUnnamed", EACCES, 70, Kind::kUnnamed, false},
      {"Link", EIO, 57, Kind::kUnnamed, false},
      {"CreateNew", EACCES, 70, Kind::kNamed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    FailOnly(c.operation, c.error);
    tree.File(kTarget, kEarlier);
    const bool made = c.both || c.onlyFor == kind;
    EXPECT_EQ(Replace(platform, kNew), made ? c.number : 0);
    EXPECT_EQ(tree.Read(kTarget), made ? kEarlier : kNew);
    EXPECT_EQ(tree.Entries(), std::vector<std::string>{kTarget});
  }
}

// A file-size limit reached within the last write: the short write is
// continued, meets the limit (SIGXFSZ is ignored) and fails the run.
TEST_P(ReplacingFileTest, AFileSizeLimitFailsTheRun) {
  tree.File(kTarget, kEarlier);
  const std::string report(128 * 1024, 'a');
  EXPECT_EXIT(
      {
        platform::InstallFatalSignalHandlers();
        rlimit limit{};
        limit.rlim_cur = 92160;  // ulimit -f 90
        limit.rlim_max = RLIM_INFINITY;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(Replace(platform, report));
      },
      ::testing::ExitedWithCode(57), "");
  EXPECT_EQ(tree.Read(kTarget), kEarlier);
  EXPECT_EQ(tree.Entries(), std::vector<std::string>{kTarget});
}

// When the handler may find the file: while it is written, just after it got
// its name, and just after its rename.
enum class Moment { kWriting, kNamed, kRenamed };

// Whatever fatal signal ends the run, and whenever, nothing is left but the
// one report, earlier or new; and a file of another run that takes the name
// just given up is not the handler's to remove.
TEST_P(ReplacingFileTest, AFatalSignalLeavesNoFileBehind) {
  const std::string other = "another run's";
  for (const int signal : {SIGTERM, SIGUSR1, SIGALRM, SIGXCPU, SIGVTALRM}) {
    for (const Moment moment : {Moment::kWriting, Moment::kNamed, Moment::kRenamed}) {
      SCOPED_TRACE(::testing::Message() << "signal " << signal << ", moment " << int(moment));
      tree.File(kTarget, kEarlier);
      EXPECT_EXIT(
          {
            platform::InstallFatalSignalHandlers();
            platform.fault = [&](std::string_view operation, const std::string&) {
              if (kind == Kind::kNamed && operation == "CreateUnnamed") return EOPNOTSUPP;
              if (moment == Moment::kWriting && operation == "Write") std::raise(signal);
              return 0;
            };
            platform.after = [&](std::string_view operation, const std::string& path) {
              if (moment == Moment::kNamed && (operation == "CreateNew" || operation == "Link")) {
                std::raise(signal);
              }
              if (moment == Moment::kRenamed && operation == "Rename") {
                std::ofstream(path) << other;
                std::raise(signal);
              }
            };
            Replace(platform, kNew);
            ::_exit(0);
          },
          ::testing::KilledBySignal(signal), "");
      EXPECT_EQ(tree.Read(kTarget), moment == Moment::kRenamed ? kNew : kEarlier);
      std::vector<std::string> others = tree.Entries();
      std::erase(others, kTarget);
      if (moment == Moment::kRenamed) {
        ASSERT_EQ(others.size(), 1u);
        EXPECT_EQ(tree.Read(others[0]), other);
        fs::remove(tree.Root() / others[0]);
      } else {
        EXPECT_EQ(others, std::vector<std::string>{});
      }
    }
  }
}

// Killed outright while the report is written: a file without a name goes
// with the process, and the next run works as ever.
TEST(ReplacingFileKillTest, ASigkillLeavesNothingWhereFilesHaveNoName) {
  TempTree tree;
  WorkingDirectory here(tree.Root());
  if (!UnnamedFilesWork()) GTEST_SKIP() << "no files without a name here";
  tree.File(kTarget, kEarlier);
  FakePlatform platform;
  EXPECT_EXIT(
      {
        platform.fault = [](std::string_view operation, const std::string&) {
          if (operation == "Write") ::kill(::getpid(), SIGKILL);
          return 0;
        };
        Replace(platform, kNew);
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(tree.Entries(), std::vector<std::string>{kTarget});
  EXPECT_EQ(tree.Read(kTarget), kEarlier);
  platform.fault = nullptr;
  EXPECT_EQ(Replace(platform, kNew), 0);
  EXPECT_EQ(tree.Read(kTarget), kNew);
}

}  // namespace
}  // namespace grpaudit

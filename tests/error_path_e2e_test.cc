// The error path of the real program: in plain mode through files standing
// in for pipes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "makewild_builder.h"
#include "temp_tree.h"

namespace grpaudit {
namespace {

using testing::Makewild;
using testing::TempTree;

struct PlainRun {
  int status = -1;
  std::string out, err;
  double seconds = 0;
};

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs grpaudit in `tree`'s root with exactly `environment`, stdin from
// /dev/null and stdout, stderr to files: plain mode.
PlainRun RunPlain(const TempTree& tree, const std::string& argument,
                  std::vector<std::string> environment) {
  const std::string out = (tree.Root() / "stdout").string();
  const std::string err = (tree.Root() / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, tree.Root().c_str());

  std::string program = GRPAUDIT_BINARY;
  std::vector<char*> argv{program.data(), const_cast<char*>(argument.c_str()), nullptr};
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  PlainRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  run.out = Slurp(out);
  run.err = Slurp(err);
  return run;
}

TEST(ErrorPathEndToEndTest, PlainModeTellsTheErrorOnStderrAndEndsWithStatus1) {
  struct Case {
    const char* name;
    bool unsupportedMakewild;  // else there is no MAKEWILD.DAT anywhere
    std::string err;
  } cases[] = {
      {"ECode screen", false,
       "Unable to locate MAKEWILD.DAT in the DOS path.\nECode error: 258, Element: 5000\n"},
      // On a screen this one counts down for 5 seconds; plain mode does not wait.
      {"write-down screen", true,
       "Unsupported MAKEWILD version: 9.9\n>>PLEASE WRITE DOWN THE ERROR INFORMATION<<\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.File("UUCP.LOG", "* alt.test do(es) not exist in NEWSGROUPS.DAT\r\n");
    std::vector<std::string> environment{"PATH=" + tree.Dir("bin").string()};
    if (c.unsupportedMakewild) {
      Makewild makewild;
      makewild.version = "9.9";
      tree.File("wc/MAKEWILD.DAT", makewild.Bytes());
      environment.push_back("WCHOME=" + (tree.Root() / "wc").string());
    }
    PlainRun run = RunPlain(tree, "uucp.log", environment);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "Reading MAKEWILD.DAT info\n");
    EXPECT_LT(run.seconds, 3.0);
    EXPECT_FALSE(std::filesystem::exists(tree.Root() / "GRPAUDIT.RPT"));
  }
}

}  // namespace
}  // namespace grpaudit

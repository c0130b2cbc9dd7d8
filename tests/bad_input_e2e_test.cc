// Hostile logs given to the real grpaudit: one line of a gigabyte streamed
// through a named pipe, names made of every byte a name can hold, and random
// bytes. Each run must end cleanly with the report the line rules give.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "log_fixtures.h"
#include "pty_harness.h"
#include "run_directory.h"
#include "terminfo_fixtures.h"

namespace grpaudit::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kMarker(kNotExistMarker);

// What follows the heading of a report of `names`: the distinct ones sorted
// in unsigned byte order, one a line, then an empty line and "<eof>".
std::string ReportBody(const std::vector<std::string>& names) {
  std::set<std::string> sorted(names.begin(), names.end());  // char_traits order is unsigned
  std::string body;
  for (const std::string& name : sorted) body += name + "\r\n";
  return body + "\r\n<eof>\r\n";
}

// The report after its six heading lines (the first carries the time).
std::string BodyOf(const std::string& report) {
  std::size_t at = 0;
  for (int line = 0; line < 6 && at != std::string::npos; ++line) {
    at = report.find("\r\n", at);
    if (at != std::string::npos) at += 2;
  }
  return at == std::string::npos ? "(no heading)" : report.substr(at);
}

PipeResult RunPlain(const RunDirectory& dir, int timeoutMs = 30000) {
  PtyOptions options;
  options.args = {"uucp.log"};
  options.environment = TerminalEnvironment();
  options.directory = dir.Name();
  options.timeoutMs = timeoutMs;
  return RunWithPipes(options);
}

// Writes `total` bytes of `chunk` over and over between `head` and `tail`
// into the named pipe at `path`, once the program has opened it for reading.
// Gives up when nobody opens it within a while or the reader goes.
void FeedPipe(const fs::path& path, const std::string& head, const std::string& chunk,
              std::size_t total, const std::string& tail) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);  // a gone reader: EPIPE, not the signal
  int fd = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
    if (std::chrono::steady_clock::now() > deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::fcntl(fd, F_SETFL, 0);
  auto put = [&](const std::string& bytes) {
    return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  };
  bool open = put(head);
  for (std::size_t sent = 0; open && sent < total; sent += chunk.size()) open = put(chunk);
  if (open) put(tail);
  ::close(fd);
}

// The most memory a run may take, whatever the log holds. The sanitizers'
// shadow memory and quarantine come on top of the program's own.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMemoryBoundKiB = 96 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kMemoryBoundKiB = 96 * 1024;
#else
constexpr long kMemoryBoundKiB = 16 * 1024;
#endif
#else
constexpr long kMemoryBoundKiB = 16 * 1024;
#endif

// Streams `head`, a gigabyte of `chunk` and `tail` as one log through a
// named pipe, with TMPDIR naming a directory that does not exist: a run that
// needed a temporary file would fail. The peak memory is the program's own,
// from /usr/bin/time, which starts it: a child of the test process would
// count the test's memory too.
void RunGigabyteLine(const std::string& head, const std::string& chunk, const std::string& tail,
                     const std::vector<std::string>& names) {
  RunDirectory dir;
  const fs::path log = dir.Root() / "UUCP.LOG";
  fs::remove(log);
  ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
  const fs::path missing = dir.Root() / "no-such-directory";
  const fs::path peak = dir.Root() / "peak-kib";
  constexpr std::size_t kGigabyte = std::size_t{1} << 30;
  std::thread writer(FeedPipe, log, head, chunk, kGigabyte, tail);
  PtyOptions options;
  options.program = "/usr/bin/time";
  options.args = {"-f", "%M", "-o", peak.string(), GrpauditBinary(), "uucp.log"};
  options.environment = TerminalEnvironment();
  options.environment.push_back("TMPDIR=" + missing.string());
  options.directory = dir.Name();
  options.timeoutMs = 120000;
  PipeResult run = RunWithPipes(options);
  writer.join();

  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_LT(std::stol(dir.Read("peak-kib")), kMemoryBoundKiB);
  EXPECT_EQ(BodyOf(dir.Read("GRPAUDIT.RPT")), ReportBody(names));
  EXPECT_FALSE(fs::exists(missing));
}

// A megabyte of log text made of `piece` over and over.
std::string Megabyte(const std::string& piece) {
  std::string chunk;
  while (chunk.size() < (1u << 20)) chunk += piece;
  chunk.resize(1u << 20);
  return chunk;
}

// A line of a gigabyte after its marker, then one short line: what follows
// the marker is passed over unread, so memory stays small however long the
// line is.
TEST(BadInputTest, AGigabyteLineAfterItsMarkerThroughANamedPipe) {
  RunGigabyteLine("* alt.one, alt.two" + kMarker,
                  Megabyte("more, names (and " + kMarker + "again)\n"),
                  "\r\n" + CountingLine("alt.after"), {"alt.one", "alt.two", "alt.after"});
}

// A line of a gigabyte whose marker comes at its end: its names stream past
// and only the distinct ones are kept until the marker shows the line counts.
TEST(BadInputTest, AGigabyteLineWithALateMarkerThroughANamedPipe) {
  RunGigabyteLine("* ", Megabyte(" ,"), "a.b" + kMarker + "X\r\n" + CountingLine("alt.after"),
                  {"a.b", "alt.after"});
}

// A line of a gigabyte with no marker at all (only pieces of it), then a
// counting line.
TEST(BadInputTest, AGigabyteLineWithoutAMarkerThroughANamedPipe) {
  RunGigabyteLine("* alt.one, alt.two", Megabyte("more, names (and do(es) not exi\n do(es) \0"s),
                  "\r\n" + CountingLine("alt.after"), {"alt.after"});
}

// Every byte from 1 to 255 that a name can hold: all but the comma, which
// separates names, and Ctrl-Z, which ends the log. A CR is part of a name
// only right after an LF of the line, so it stands in one that way.
std::vector<std::string> EveryByteNames() {
  std::vector<std::string> names;
  std::string all = "all:";
  for (int v = 1; v <= 255; ++v) {
    if (v == ',' || v == 0x1A) continue;
    const std::string bytes = v == '\r' ? "\n\r" : std::string(1, static_cast<char>(v));
    names.push_back("n" + bytes + "x");
    all += bytes;
  }
  names.push_back(all);
  return names;
}

std::string ListOf(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ",") + name;
  return list;
}

// In the report byte for byte; on the screen nothing of them, so the last
// screen is that of a run with harmless names.
TEST(BadInputTest, NamesOfEveryByteValue) {
  const std::vector<std::string> names = EveryByteNames();
  RunDirectory dir;
  dir.File("UUCP.LOG", CountingLine(ListOf(names)));
  PipeResult plain = RunPlain(dir);
  ASSERT_FALSE(plain.timedOut);
  EXPECT_EQ(plain.exitStatus, 0) << plain.err;
  EXPECT_EQ(BodyOf(dir.Read("GRPAUDIT.RPT")), ReportBody(names));

  RunDirectory harmless;
  std::vector<std::string> plainNames;
  for (std::size_t i = 0; i < names.size(); ++i) plainNames.push_back("n" + std::to_string(i));
  harmless.File("UUCP.LOG", CountingLine(ListOf(plainNames)));
  PtyOptions options;
  options.args = {"uucp.log"};
  options.environment = TerminalEnvironment();
  options.directory = dir.Name();
  PtyResult hostile = RunInPty(options);
  options.directory = harmless.Name();
  PtyResult good = RunInPty(options);
  ASSERT_EQ(hostile.exitStatus, 0);
  ASSERT_EQ(good.exitStatus, 0);
  EXPECT_EQ(BodyOf(dir.Read("GRPAUDIT.RPT")), ReportBody(names));
  EXPECT_EQ(hostile.screen->Bells(), 0);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(hostile.screen->Row(row), good.screen->Row(row)) << row;
  }
  EXPECT_EQ(hostile.screen->CursorRow(), good.screen->CursorRow());
}

// Random bytes with counting lines of random names among them, and after a
// Ctrl-Z more that must not be read.
TEST(BadInputTest, ALogOfRandomBytes) {
  std::mt19937 random(1996);
  auto bytes = [&](std::size_t most) {
    std::string text(random() % (most + 1), ' ');
    for (char& c : text) {
      do c = static_cast<char>(random());
      while (c == 0x1A);
    }
    return text;
  };
  std::string log;
  for (int i = 0; i < 3000; ++i) {
    log += bytes(400);
    if (i % 4 == 0)
      log += "\r\n* " + bytes(12) + "," + bytes(12) + ", " + bytes(30) + kMarker + "X\r\n";
  }
  log += "\x1A" + CountingLine("never.read");
  const std::vector<std::string> names = ReferenceNames(log);
  ASSERT_GT(names.size(), 500u);  // the log is mostly read, and names are found

  RunDirectory dir;
  dir.File("UUCP.LOG", log);
  PipeResult run = RunPlain(dir);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(BodyOf(dir.Read("GRPAUDIT.RPT")), ReportBody(names));
}

// The longest argument Linux passes (128 KiB) made of "./": the look-up
// takes the path's length, where one that grew by a name at each step took
// 1.7 s at 10,000 names and over a minute at these 60,000.
TEST(BadInputTest, APathOfManyNamesIsLookedUpAtOnce) {
  RunDirectory dir;
  std::string path;
  for (int i = 0; i < 60000; ++i) path += "./";
  PtyOptions options;
  options.environment = TerminalEnvironment();
  options.directory = dir.Name();
  options.timeoutMs = 10000;
  for (const std::string& name : {std::string("nonexist"), std::string("UUCP.LOG")}) {
    SCOPED_TRACE(name);
    options.args = {path + name};
    PipeResult run = RunWithPipes(options);
    ASSERT_FALSE(run.timedOut);
    if (name == "nonexist") {
      EXPECT_EQ(run.exitStatus, 2);
      EXPECT_NE(run.err.find("no file matches"), std::string::npos);
    } else {
      EXPECT_EQ(run.exitStatus, 0) << run.err;
      EXPECT_NE(dir.Read("GRPAUDIT.RPT").find("alt.test"), std::string::npos);
    }
  }
}

// A log whose relative path is just shorter than the kernel takes at once,
// just that long, and longer: 16 directories of 250 characters, then a name
// of 79, 80 or 81. Each is read; one of 4,096 bytes once failed as too long.
TEST(BadInputTest, ALogPathAsLongAsTheKernelsLimit) {
  RunDirectory dir;
  const std::string step(250, 'd');
  std::string path;
  int at = ::open(dir.Name().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < 16; ++i) {
    ASSERT_EQ(::mkdirat(at, step.c_str(), 0755), 0);
    const int next = ::openat(at, step.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    at = next;
    path += step + "/";
  }
  PtyOptions options;
  options.environment = TerminalEnvironment();
  options.directory = dir.Name();
  for (const std::size_t length : {4095u, 4096u, 4097u}) {
    SCOPED_TRACE(length);
    const std::string name(length - path.size(), 'L');
    const std::string log = CountingLine("alt.deep" + std::to_string(length));
    const int fd = ::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, log.data(), log.size()), static_cast<ssize_t>(log.size()));
    ::close(fd);
    options.args = {path + name};
    ASSERT_EQ(options.args[0].size(), length);
    PipeResult run = RunWithPipes(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(BodyOf(dir.Read("GRPAUDIT.RPT")), ReportBody({"alt.deep" + std::to_string(length)}));
  }
  ::close(at);
}

// A crafted terminal description: a cursor movement that takes its numbers
// as text once crashed the start-up, and fifty seconds of padding on the
// colour reset went into every colour sequence. Now the first is a terminal
// that cannot be drawn on (plain mode), and the padding is dropped.
TEST(BadInputTest, ACraftedTerminalDescription) {
  RunDirectory dir;
  const fs::path terminfo = dir.Root() / "terminfo";
  ASSERT_TRUE(CompileTerminfo(terminfo, std::string(kTextParameters) + kAbsurdPadding));
  for (const char* term : {"crafted", "padded"}) {
    SCOPED_TRACE(term);
    PtyOptions options;
    options.args = {"uucp.log"};
    options.environment = TerminalEnvironment(term);
    options.environment.push_back("TERMINFO=" + terminfo.string());
    options.directory = dir.Name();
    options.timeoutMs = 20000;
    PtyResult run = RunInPty(options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_LT(run.elapsedSeconds, 10.0);
    EXPECT_LT(run.output.size(), 64u * 1024);
    EXPECT_NE(run.output.find("GRPAUDIT operation is complete"), std::string::npos);
    EXPECT_NE(dir.Read("GRPAUDIT.RPT").find("alt.test"), std::string::npos);
  }
}

}  // namespace
}  // namespace grpaudit::testing

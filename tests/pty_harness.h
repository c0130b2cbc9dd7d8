#pragma once
// Runs a program (normally the real grpaudit) in a pseudo-terminal and
// shows its output through libvterm, for end-to-end tests of the screen;
// or through plain pipes.
//
// Contract:
// - The child gets exactly `environment` (nothing is inherited but the
//   sanitizers' ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS), the
//   working directory `directory`, a terminal of `rows` x `columns` as its
//   stdin, stdout, stderr and controlling terminal.
// - Each input is sent once, in order, as soon as all its conditions hold:
//   `afterMs` since the previous input (the first: since the start), the
//   screen showing `whenScreenShows`, and (with `whenKeyboardRaw`) the
//   terminal's echo switched off, which the program does when it starts
//   drawing. An input types `bytes` into the terminal (so "\x03" is Ctrl-C,
//   through the terminal's line discipline), sends `signal` to the program,
//   lets suspended output through (`resumeOutput`), writes `otherOutput`
//   on the terminal as another program would, resizes the terminal
//   (`resizeRows` x `resizeColumns`, which signals SIGWINCH), and/or
//   continues a stopped job (`jobCommand` "fg" or "bg", with jobControl).
//   An input `afterExit` waits for the program to have ended (and its
//   screen and signal inputs do not apply then): what happens on the
//   terminal after a run, such as output let through again.
// - With `jobControl` the program runs as an interactive shell's job: in a
//   process group of its own, the terminal's foreground group unless
//   `background`, under a parent in the same session that, when the program
//   stops, takes the terminal back, sets the modes it started with and
//   prints kStoppedMessage, as a shell does.
// - The result holds the screen after the child ended and its last output
//   was read, every byte it wrote, its exit status, the time from start to
//   end, the terminal modes it left behind, and what was typed but not read.
// - A child still running after `timeoutMs` is killed with SIGKILL and the
//   result says `timedOut`.
// Attribute 7 on 0 (light grey on black) is drawn in the terminal's default
// colours, so those cells have fg and bg kDefaultColour.

#include <memory>
#include <string>
#include <vector>

#include "vterm_screen.h"

namespace grpaudit::testing {

// The grpaudit executable of this build.
const char* GrpauditBinary();

struct PtyInput {
  int afterMs = 0;
  std::string whenScreenShows;
  bool whenKeyboardRaw = false;
  std::string bytes;
  int signal = 0;
  bool resumeOutput = false;
  std::string otherOutput;
  int resizeRows = 0, resizeColumns = 0;  // 0: no resize
  std::string jobCommand;                 // "fg" or "bg"
  bool afterExit = false;
};

// What the job-control parent prints when the program stops.
inline constexpr const char* kStoppedMessage = "\r\n[1]+  Stopped   grpaudit\r\n$ ";

struct PtyOptions {
  std::string program = GrpauditBinary();
  std::vector<std::string> args;         // after the program name
  std::vector<std::string> environment;  // "NAME=value", the whole environment
  std::string directory;                 // "" for the test's own
  int rows = 25;
  int columns = 80;
  std::vector<PtyInput> inputs;
  // The terminal starts with its output suspended (tcflow TCOOFF): the
  // child's first write blocks until an input with `resumeOutput`.
  bool outputSuspended = false;
  int timeoutMs = 30000;
  // The child switches to this user and group id (no supplementary groups)
  // before it starts the program; -1 keeps the caller's. The program must
  // then be reachable by that user. If the switch fails the child ends with
  // kSwitchUserFailed.
  int runAsUser = -1;
  bool jobControl = false;
  bool background = false;  // with jobControl: not the foreground group
};

inline constexpr int kSwitchUserFailed = 124;

struct PtyResult {
  std::unique_ptr<VtermScreen> screen;
  std::string output;
  int exitStatus = -1;  // -1 when the child was ended by a signal
  int termSignal = 0;
  bool timedOut = false;
  double elapsedSeconds = 0;
  bool echoAfterExit = false;       // ECHO set in the terminal's modes at the end
  bool canonicalAfterExit = false;  // ICANON set at the end
  std::string unreadInput;          // typed bytes the program left unread
  int inputsSent = 0;
};

PtyResult RunInPty(const PtyOptions& options);

// The same run without a terminal: stdin /dev/null, stdout and stderr each
// a pipe, or stdout elsewhere as `stdoutTo` says. Of the inputs only the
// signals apply, sent when stdout (or, with kSameAsStderr, both) shows
// `whenScreenShows`; rows, columns and outputSuspended do not.
enum class Stdout {
  kPipe,
  kSameAsStderr,  // 2>&1: both into the pipe of `out`, in the order written
  kGonePipe,      // a pipe whose reader has gone before the start (| true)
  kFull,          // >/dev/full
  kClosed,        // >&-
};
struct PipeResult {
  std::string out;
  std::string err;
  int exitStatus = -1;  // -1 when the child was ended by a signal
  int termSignal = 0;
  bool timedOut = false;
  long peakRssKiB = 0;  // the child's largest resident set
};
PipeResult RunWithPipes(const PtyOptions& options, Stdout stdoutTo = Stdout::kPipe);

// A typical environment: TERM `term`, a UTF-8 locale, PATH and HOME.
std::vector<std::string> TerminalEnvironment(const std::string& term = "xterm-256color");

}  // namespace grpaudit::testing

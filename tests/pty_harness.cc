#include "pty_harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace grpaudit::testing {
namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsSince(Clock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// In a child before exec: the fatal signals as an interactive shell hands
// them on, whatever the test runner ignores (a background job ignores
// SIGINT and SIGQUIT), since the program keeps an ignored signal ignored.
void DefaultFatalSignals() {
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(s, SIG_DFL);
}

// The pointers borrow the strings' own buffers, so the vector passed in must stay alive and
// unchanged until execve. The null at the end is the terminator execve looks for.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads what is waiting on the master side into the result.
bool ReadAvailable(int master, PtyResult& result) {
  char buffer[8192];
  bool any = false;
  for (;;) {
    ssize_t n = ::read(master, buffer, sizeof buffer);
    // RunInPty makes the master non-blocking, so an empty terminal ends the loop with an error
    // instead of a wait. End of file and real errors end it in the same way.
    if (n <= 0) return any;
    any = true;
    result.output.append(buffer, static_cast<std::size_t>(n));
    result.screen->Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

// The run's environment, with the sanitizers' settings of the test's own
// passed on: in a sanitizer build they decide how the program reports a
// fault (an exit status of its own, never one a test expects).
std::vector<std::string> ChildEnvironment(const PtyOptions& options) {
  std::vector<std::string> environment = options.environment;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    // A variable that is not set here is left out, not passed on as empty.
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
  return environment;
}

// The child as an interactive shell with job control: `program` runs in a
// process group of its own, in the foreground unless `background`. When it
// stops, the terminal comes back here with the modes it had at the start
// and kStoppedMessage; `commands` continues it ("f": in the foreground,
// "b": in the background). Its pid goes to `pidOut`. Ends as the program
// ends. Never returns.
[[noreturn]] void RunAsJob(const std::vector<char*>& argv, const std::vector<char*>& envp,
                           bool background, int commands, int pidOut) {
  for (int s : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) ::signal(s, SIG_IGN);
  termios shellModes{};
  ::tcgetattr(STDIN_FILENO, &shellModes);
  const pid_t program = ::fork();
  if (program < 0) ::_exit(125);
  if (program == 0) {
    ::setpgid(0, 0);
    if (!background) ::tcsetpgrp(STDIN_FILENO, ::getpid());
    for (int s : {SIGTSTP, SIGTTIN, SIGTTOU}) ::signal(s, SIG_DFL);
    DefaultFatalSignals();
    ::close(commands);
    ::close(pidOut);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(program, program);
  if (!background) ::tcsetpgrp(STDIN_FILENO, program);
  [[maybe_unused]] ssize_t n = ::write(pidOut, &program, sizeof program);
  ::close(pidOut);
  for (;;) {
    pollfd command{commands, POLLIN, 0};
    if (::poll(&command, 1, 10) > 0) {
      char c = 0;
      if (::read(commands, &c, 1) == 1) {
        if (c == 'f') ::tcsetpgrp(STDIN_FILENO, program);
        ::kill(-program, SIGCONT);
      } else {
        commands = -1;  // the test side has gone; poll ignores -1
      }
    }
    int status = 0;
    if (::waitpid(program, &status, WNOHANG | WUNTRACED) != program) continue;
    if (WIFSTOPPED(status)) {
      ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
      ::tcsetattr(STDIN_FILENO, TCSANOW, &shellModes);
      n = ::write(STDOUT_FILENO, kStoppedMessage, std::strlen(kStoppedMessage));
    } else if (WIFEXITED(status)) {
      ::tcsetpgrp(STDIN_FILENO, ::getpgrp());  // the job has ended: the terminal is the shell's
      ::_exit(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
      ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
      ::signal(WTERMSIG(status), SIG_DFL);
      ::kill(::getpid(), WTERMSIG(status));
      ::_exit(125);
    }
  }
}

// What was typed and not read: the canonical mode holds back a line
// without its end, so the modes are switched to let it out.
std::string UnreadInput(int slave) {
  termios modes{};
  if (::tcgetattr(slave, &modes) != 0) return {};
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  // With both at 0 a read returns at once when no bytes are left, which ends the loop below
  // instead of blocking it.
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  ::tcsetattr(slave, TCSANOW, &modes);
  std::string unread;
  char buffer[256];
  for (ssize_t n; (n = ::read(slave, buffer, sizeof buffer)) > 0;) {
    unread.append(buffer, static_cast<std::size_t>(n));
  }
  return unread;
}

// If the modes cannot be read the answer is false, so an input that waits for the raw keyboard
// goes on waiting.
bool EchoOff(int slave) {
  termios modes{};
  return ::tcgetattr(slave, &modes) == 0 && (modes.c_lflag & ECHO) == 0;
}

}  // namespace

const char* GrpauditBinary() { return GRPAUDIT_BINARY; }

std::vector<std::string> TerminalEnvironment(const std::string& term) {
  return {"TERM=" + term, "LANG=C.UTF-8", "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=/tmp"};
}

PtyResult RunInPty(const PtyOptions& options) {
  PtyResult result;
  result.screen = std::make_unique<VtermScreen>(options.rows, options.columns);

  std::vector<std::string> argv{options.program};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  std::vector<std::string> envp = ChildEnvironment(options);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envpPointers = Pointers(envp);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  // The parent keeps its own descriptor of the terminal's child side, so its
  // modes can still be read after the child has gone.
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return result;
  int commands[2] = {-1, -1}, pids[2] = {-1, -1};
  if (options.jobControl && (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(pids, O_CLOEXEC) != 0)) {
    return result;
  }
  const Clock::time_point start = Clock::now();
  pid_t child = ::fork();
  if (child < 0) {
    ::close(master);
    ::close(slave);
    return result;
  }
  if (child == 0) {
    ::close(master);
    if (::login_tty(slave) != 0) ::_exit(125);
    if (options.runAsUser >= 0) {
      const auto id = static_cast<uid_t>(options.runAsUser);
      if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) {
        ::_exit(kSwitchUserFailed);
      }
    }
    if (options.outputSuspended) ::tcflow(STDOUT_FILENO, TCOOFF);
    if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(126);
    if (options.jobControl) {
      ::close(commands[1]);
      ::close(pids[0]);
      RunAsJob(argvPointers, envpPointers, options.background, commands[0], pids[1]);
    }
    DefaultFatalSignals();
    ::execve(argvPointers[0], argvPointers.data(), envpPointers.data());
    ::_exit(127);
  }

  // Signals go to the program itself, also when it runs as a job.
  pid_t program = child;
  if (options.jobControl) {
    ::close(commands[0]);
    ::close(pids[1]);
    if (::read(pids[0], &program, sizeof program) != sizeof program) program = child;
    ::close(pids[0]);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

  std::size_t nextInput = 0;
  int lastInputAt = 0;
  bool exited = false;
  int status = 0;
  int quietSince = -1;
  for (;;) {
    pollfd pfd{master, POLLIN, 0};
    ::poll(&pfd, 1, 10);
    bool gotOutput = ReadAvailable(master, result);

    while (nextInput < options.inputs.size()) {
      const PtyInput& input = options.inputs[nextInput];
      if (input.afterExit != exited) break;
      if (MillisecondsSince(start) - lastInputAt < input.afterMs) break;
      if (!input.whenScreenShows.empty() && !result.screen->Shows(input.whenScreenShows)) break;
      if (input.whenKeyboardRaw && !EchoOff(slave)) break;
      if (!input.bytes.empty()) {
        [[maybe_unused]] ssize_t n = ::write(master, input.bytes.data(), input.bytes.size());
      }
      if (input.signal != 0 && !exited) ::kill(program, input.signal);
      if (input.resumeOutput) ::tcflow(slave, TCOON);
      if (!input.otherOutput.empty()) {
        [[maybe_unused]] ssize_t n =
            ::write(slave, input.otherOutput.data(), input.otherOutput.size());
      }
      if (input.resizeRows > 0) {
        ReadAvailable(master, result);  // what was drawn at the old size
        winsize newSize{};
        newSize.ws_row = static_cast<unsigned short>(input.resizeRows);
        newSize.ws_col = static_cast<unsigned short>(input.resizeColumns);
        result.screen->Resize(input.resizeRows, input.resizeColumns);
        ::ioctl(master, TIOCSWINSZ, &newSize);
      }
      if (!input.jobCommand.empty() && commands[1] >= 0) {
        const char c = input.jobCommand == "fg" ? 'f' : 'b';
        [[maybe_unused]] ssize_t n = ::write(commands[1], &c, 1);
      }
      lastInputAt = MillisecondsSince(start);
      if (exited) quietSince = lastInputAt;  // what it brings is still to be read
      ++nextInput;
      ++result.inputsSent;
    }

    if (!exited) {
      if (::waitpid(child, &status, WNOHANG) == child) {
        exited = true;
        result.elapsedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        quietSince = MillisecondsSince(start);
      } else if (MillisecondsSince(start) > options.timeoutMs) {
        ::kill(child, SIGKILL);
        if (program != child) ::kill(program, SIGKILL);
        ::waitpid(child, &status, 0);
        result.timedOut = true;
        exited = true;
        quietSince = MillisecondsSince(start);
      }
    } else if (gotOutput) {
      quietSince = MillisecondsSince(start);
    } else if (const int quiet = MillisecondsSince(start) - quietSince;
               quiet > 100 && (nextInput == options.inputs.size() || quiet > 5000)) {
      break;  // the child is gone, its last output read, what comes after it typed
    }
  }

  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
  termios modes{};
  if (::tcgetattr(slave, &modes) == 0) {
    result.echoAfterExit = (modes.c_lflag & ECHO) != 0;
    result.canonicalAfterExit = (modes.c_lflag & ICANON) != 0;
  }
  result.unreadInput = UnreadInput(slave);
  if (commands[1] >= 0) ::close(commands[1]);
  ::close(slave);
  ::close(master);
  return result;
}

PipeResult RunWithPipes(const PtyOptions& options, Stdout stdoutTo) {
  PipeResult result;
  std::vector<std::string> argv{options.program};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  std::vector<std::string> envp = ChildEnvironment(options);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envpPointers = Pointers(envp);

  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return result;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return result;
  }
  // With the only reader closed before the fork, the program's first write to stdout already meets
  // a broken pipe. The -1 makes poll skip this entry.
  if (stdoutTo == Stdout::kGonePipe) {
    ::close(out[0]);
    out[0] = -1;
  }
  const Clock::time_point start = Clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    int null = ::open("/dev/null", O_RDONLY);
    // The copies made by dup2 do not carry close-on-exec, so 0 to 2 stay open in the program while
    // the original pipe ends close at execve. That lets the parent see end of file once the
    // program's copies are gone.
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(out[1], 1) < 0 ||
        ::dup2(stdoutTo == Stdout::kSameAsStderr ? out[1] : err[1], 2) < 0) {
      ::_exit(125);
    }
    if (stdoutTo == Stdout::kFull) {
      const int full = ::open("/dev/full", O_WRONLY);
      if (full < 0 || ::dup2(full, 1) < 0) ::_exit(125);
    }
    if (stdoutTo == Stdout::kClosed) ::close(1);
    if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(126);
    DefaultFatalSignals();
    ::execve(argvPointers[0], argvPointers.data(), envpPointers.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  // Counts the streams still to be read: two as a rule, one when stdout's reader is gone, and none
  // after a failed fork, which skips the loop.
  int open = child > 0 ? (out[0] >= 0 ? 2 : 1) : 0;
  std::size_t next = 0;
  Clock::time_point previous = start;
  while (open > 0 && MillisecondsSince(start) <= options.timeoutMs) {
    while (next < options.inputs.size() && options.inputs[next].signal == 0) ++next;
    if (next < options.inputs.size()) {
      const PtyInput& input = options.inputs[next];
      // The delay runs from the last signal sent, as inputs without a signal are skipped. An empty
      // `whenScreenShows` is found at position 0, so it holds at once.
      if (MillisecondsSince(previous) >= input.afterMs &&
          result.out.find(input.whenScreenShows) != std::string::npos) {
        ::kill(child, input.signal);
        previous = Clock::now();
        ++next;
      }
    }
    // A timeout or an interrupted poll only goes round again, which rechecks the time limit and
    // the next signal at least every 50 ms.
    if (::poll(fds, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[8192];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      // Data is appended as it comes. End of file or an error closes the stream and takes it out
      // of the poll set, except for EINTR, which leaves it for the next round.
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  if (child <= 0) return result;
  int status = 0;
  // A stream still open here means that the loop ended on the time limit.
  if (open > 0) {
    ::kill(child, SIGKILL);
    result.timedOut = true;
  }
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  // The SIGKILL sent above is not reported as the program's own signal, so `termSignal` stays 0
  // after a timeout.
  if (WIFSIGNALED(status) && !result.timedOut) result.termSignal = WTERMSIG(status);
  result.peakRssKiB = usage.ru_maxrss;
  return result;
}

}  // namespace grpaudit::testing

#include "terminal/display_backend.h"

// The full screen on a POSIX terminal. It is chosen only for a real
// terminal of at least 80 x 24 whose TERM terminfo knows, and only when
// this run is the terminal's foreground job; the model's page 0 is drawn by
// the ScreenPainter, at most about 20 times a second (PacedDisplay) unless
// the console asks for it at once. While the screen is drawn, stdin (when it is a terminal)
// is non-canonical without echo, so a key can be taken without Enter.
//
// Signals: SIGWINCH and SIGCONT only raise flags and wake the wait for the
// log's input; the next call of the display re-reads the size, sets the
// keyboard mode again and draws the whole model anew. So the scan, which
// waits for a silent log in WaitForInput (ShowIfDue never lets it block in
// a read), catches up at once. SIGTSTP gives the terminal back before the
// run stops. A run continued in the background draws nothing and leaves the
// terminal's modes alone until it is brought back to the foreground.
//
// What a fatal signal needs to give the terminal back is prepared in
// advance, with the row count left open, so the handler only asks for the
// size, writes bytes and calls tcsetattr. Output stopped with Ctrl-S takes
// no byte at all, not even into the kernel's buffer: after a second the run
// leaves the rest to a child that waits for the terminal (see HandOver).
//
// A terminal that takes nothing (a write that fails, or takes no byte) ends
// the drawing for good, as plain mode stops its lines: the run goes on.

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "console/cp437.h"
#include "console/plain_progress.h"
#include "console/screen_model.h"
#include "platform/fatal_signals.h"
#include "platform/input_wake.h"
#include "terminal/key_reader.h"
#include "terminal/paced_display.h"
#include "terminal/screen_painter.h"
#include "terminal/terminal_display.h"
#include "terminal/terminfo.h"

namespace grpaudit {
namespace {

constexpr int kRestoreTimeoutMs = 1000;
// How long the scan may wait for its log with nothing to draw: a resize or a
// resume wakes the wait long before.
constexpr double kIdleWaitSeconds = 3600;

// The restore for an interrupted run: `text` cut into pieces at `cuts`,
// with the terminal's row count in decimal between them. Without cuts
// (a terminal whose sequences do not carry the count in decimal), the text
// is whole and made for `rows` rows.
struct RestoreText {
  static constexpr int kMaxCuts = 8;
  char text[1024];
  std::size_t length = 0;
  std::size_t cuts[kMaxCuts];
  int cutCount = 0;
  int rows = 24;
};

// The terminal's restore state, which the signal handlers share with the
// display: set up before the first drawing. A new restore text is written
// into the unpublished slot and then published, so a handler never reads
// one half written.
struct RestoreState {
  RestoreText texts[2];
  std::atomic<int> published{0};
  termios foundModes{};
  std::atomic<bool> keyboardModesSet{false};
  std::atomic<bool> screenDrawn{false};
  // A resize or a resume, for the display's next call to answer.
  std::atomic<bool> resizePending{false};
  std::atomic<bool> resumePending{false};
};
RestoreState restore;

// Async-signal-safe.
bool InForeground() { return ::tcgetpgrp(STDOUT_FILENO) == ::getpgrp(); }

// Async-signal-safe. A run in the background leaves the terminal alone: it
// belongs to another job, whose shell set the modes it wants, and tcsetattr
// would stop the run again. True when so: the screen drawn and the modes
// set are then forgotten.
bool LeftToAnotherJob() {
  if (InForeground()) return false;
  restore.screenDrawn = false;
  restore.keyboardModesSet = false;
  return true;
}

// Async-signal-safe.
long MonotonicMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Async-signal-safe: writes what the terminal takes within `timeoutMs`.
// Output stopped with Ctrl-S would block a plain write until Ctrl-Q, so the
// descriptor is made non-blocking for the time of the write. Gives how many
// bytes at the end were not written because the terminal would not take
// them in time; 0 also when the terminal is gone.
std::size_t WriteWithin(const char* data, std::size_t size, int timeoutMs) {
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) {
    ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
  }
  const long deadline = MonotonicMilliseconds() + timeoutMs;
  while (size > 0) {
    ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const long left = deadline - MonotonicMilliseconds();
      if (left <= 0) break;  // given up: the rest is left
      pollfd output{STDOUT_FILENO, POLLOUT, 0};
      if (::poll(&output, 1, static_cast<int>(left)) >= 0 || errno == EINTR) continue;
    }
    size = 0;  // the terminal is gone
    break;
  }
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(STDOUT_FILENO, F_SETFL, flags);
  return size;
}

// Async-signal-safe. The rest of a restore that output stopped with Ctrl-S
// would not take, for a child to write once the terminal takes output
// again. Its write waits in the kernel holding the terminal's write lock,
// so whatever another process writes later (the shell's prompt, once this
// run has ended) comes after it: the prompt lands below the frame, not at
// the cursor's last place inside it. The run itself ends at once.
void HandOver(const char* data, std::size_t size) {
  int begun[2];
  if (::pipe(begun) != 0) return;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(begun[0]);
    ::close(begun[1]);
    return;
  }
  if (child == 0) {
    // None of the run's handlers: the partial file, the terminal, the
    // screen are no longer the child's business. A background writer is
    // not stopped for writing.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) ::sigaction(s, &byDefault, nullptr);
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    ::sigaction(SIGTTOU, &ignored, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Nothing of the run's stays open with it (a file's lock, the log's
    // pipe): only the terminal.
    ::close(STDIN_FILENO);
    ::close(STDERR_FILENO);
    if (::close_range(3, ~0U, 0) != 0) {
      for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    }  // this closes `begun` too: the write begins
    while (size > 0) {
      const ssize_t n = ::write(STDOUT_FILENO, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(begun[1]);
  pollfd closed{begun[0], POLLIN, 0};
  ::poll(&closed, 1, kRestoreTimeoutMs);
  ::close(begun[0]);
  // From its signal to its wait inside the write the child needs a moment;
  // the shell's prompt must not overtake it.
  timespec moment{0, 20 * 1000000L};
  ::nanosleep(&moment, nullptr);
}

// Drawing waits for the terminal as long as it takes: output stopped with
// Ctrl-S holds the run until Ctrl-Q. False when the terminal is gone: a
// write failed, or took nothing (asked again, it would take nothing for
// ever).
bool WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Another program left the terminal non-blocking: wait for room.
        pollfd output{STDOUT_FILENO, POLLOUT, 0};
        if (::poll(&output, 1, 1000) > 0) continue;
      }
      return false;
    }
    if (n == 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Async-signal-safe: the prepared restore for the terminal's present size.
void WriteInterruptedRestore() {
  const RestoreText& prepared = restore.texts[restore.published.load()];
  int rows = prepared.rows;
  winsize size{};
  // ioctl is a plain system call, safe here although POSIX does not list it.
  if (prepared.cutCount > 0 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) {
    rows = size.ws_row;
  }
  char digits[12];
  int digitCount = 0;
  for (int n = rows; n > 0 && digitCount < 11; n /= 10) digits[digitCount++] = '0' + n % 10;

  char out[sizeof prepared.text + RestoreText::kMaxCuts * 12];
  std::size_t length = 0, from = 0;
  for (int cut = 0; cut <= prepared.cutCount; ++cut) {
    const std::size_t to = cut < prepared.cutCount ? prepared.cuts[cut] : prepared.length;
    std::memcpy(out + length, prepared.text + from, to - from);
    length += to - from;
    from = to;
    if (cut < prepared.cutCount) {
      for (int d = digitCount - 1; d >= 0; --d) out[length++] = digits[d];
    }
  }
  if (const std::size_t left = WriteWithin(out, length, kRestoreTimeoutMs)) {
    HandOver(out + length - left, left);
  }
}

// Async-signal-safe.
void RestoreKeyboardModes() {
  if (restore.keyboardModesSet.exchange(false)) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &restore.foundModes);
  }
}

// Async-signal-safe: for fatal signals, and for an exception that ends the
// run past Restore.
void RestoreInterruptedTerminal() {
  if (LeftToAnotherJob()) return;
  if (restore.screenDrawn.exchange(false)) WriteInterruptedRestore();
  RestoreKeyboardModes();
}

void OnResize(int) {
  restore.resizePending = true;
  platform::WakeInputWait();
}
void OnContinue(int) {
  restore.resumePending = true;
  platform::WakeInputWait();
}

void InstallStopHandler();

// Ctrl-Z: the terminal goes back to the shell as it was found, then the run
// stops as it would without a handler. Drawing resumes on SIGCONT.
void OnStop(int) {
  const int savedErrno = errno;
  if (InForeground()) {
    if (restore.screenDrawn.load()) WriteInterruptedRestore();
    if (restore.keyboardModesSet.load()) ::tcsetattr(STDIN_FILENO, TCSANOW, &restore.foundModes);
  }
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  ::sigemptyset(&stop);
  ::sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  // Continued.
  InstallStopHandler();
  restore.resumePending = true;
  platform::WakeInputWait();
  errno = savedErrno;
}

void Install(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signalNumber, &action, nullptr);
}

void InstallStopHandler() { Install(SIGTSTP, OnStop); }

void InstallTerminalSignalHandlers() {
  platform::PrepareInputWake();
  Install(SIGWINCH, OnResize);
  Install(SIGCONT, OnContinue);
  // A caller that ignores Ctrl-Z (a shell without job control) keeps it so.
  struct sigaction found {};
  if (::sigaction(SIGTSTP, nullptr, &found) == 0 && found.sa_handler != SIG_IGN) {
    InstallStopHandler();
  }
}

// Prepares the restore of an interrupted run, with the row count left open
// when the terminal's sequences carry it in decimal: it is then the size at
// the time of the signal. Otherwise the restore is made for `rows`.
void PrepareInterruptedRestore(const ScreenPainter& painter, int rows) {
  constexpr int kProbeA = 9973, kProbeB = 9967;
  const std::string markA = std::to_string(kProbeA), markB = std::to_string(kProbeB);
  std::string a, b;
  painter.AppendInterruptedRestore(a, kProbeA);
  painter.AppendInterruptedRestore(b, kProbeB);

  RestoreText& slot = restore.texts[1 - restore.published.load()];
  slot.rows = rows;
  slot.cutCount = 0;
  std::string text, joined;
  std::size_t from = 0;
  for (std::size_t at = a.find(markA); at != std::string::npos; at = a.find(markA, from)) {
    if (slot.cutCount == RestoreText::kMaxCuts) break;
    text += a.substr(from, at - from);
    joined += a.substr(from, at - from) + markB;
    slot.cuts[slot.cutCount++] = text.size();
    from = at + markA.size();
  }
  text += a.substr(from);
  joined += a.substr(from);
  if (joined != b || slot.cutCount == 0) {
    slot.cutCount = 0;
    text.clear();
    painter.AppendInterruptedRestore(text, rows);
  }
  slot.length = std::min(text.size(), sizeof slot.text);
  std::memcpy(slot.text, text.data(), slot.length);
  if (slot.length < text.size()) slot.cutCount = 0;
  restore.published = 1 - restore.published.load();
}

bool TerminalSize(int& rows, int& columns) {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return false;
  }
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

// One byte from stdin, waiting up to `waitMs` for it; -1 when none comes.
int ReadInputByte(int waitMs) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, waitMs) <= 0) return -1;
  unsigned char byte = 0;
  // With VMIN 0 the read never blocks.
  return ::read(STDIN_FILENO, &byte, 1) == 1 ? byte : -1;
}

class TerminalDisplay final : public PacedDisplay {
 public:
  // A large idle wait: a resize or a resume wakes the scan's wait for its log.
  TerminalDisplay(int rows, bool color, const termios* keyboardModes, const ScreenPainter& painter,
                  bool utf8Keys)
      : PacedDisplay(rows, color, keyboardModes != nullptr, kIdleWaitSeconds),
        keyboardModes_(keyboardModes != nullptr ? *keyboardModes : termios{}),
        utf8Keys_(utf8Keys),
        painter_(painter) {}
  // An exception that ends the run past Restore still gives the terminal back.
  ~TerminalDisplay() override { RestoreInterruptedTerminal(); }

  bool WaitForKey(int milliseconds) override {
    AnswerSignals();
    if (!KeyboardAvailable() || away_) {
      Sleep(milliseconds);
      return false;
    }
    // A resize or a resume cuts the wait short, also one that came just
    // before it began.
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {platform::InputWakeDescriptor(), POLLIN, 0}};
    const int n = ::poll(fds, 2, milliseconds);
    if (n > 0 && fds[1].revents != 0) platform::TakeInputWake();
    if (n > 0 && fds[0].revents != 0) return true;
    AnswerSignals();
    return false;
  }

  bool ConsumeKey() override {
    AnswerSignals();
    if (!KeyboardAvailable() || away_) return false;
    return ReadOneKey(ReadInputByte, utf8Keys_) > 0;
  }

  // Answers a resize or a resume at once while it sleeps.
  void Sleep(int milliseconds) override {
    const long until = MonotonicMilliseconds() + milliseconds;
    for (long left = milliseconds; left > 0; left = until - MonotonicMilliseconds()) {
      pollfd wake{platform::InputWakeDescriptor(), POLLIN, 0};
      if (::poll(&wake, 1, static_cast<int>(left)) > 0) platform::TakeInputWake();
      AnswerSignals();
    }
  }

  void Bell() override {
    if (Finished() || Gone() || away_) return;
    out_.clear();
    painter_.AppendBell(out_);
    Send();
  }

 private:
  bool CatchUp() override { return AnswerSignals() || away_; }

  void Draw(const ScreenModel& model) override {
    out_.clear();
    Paint(model);
    Send();
  }

  void Start() override {
    restore.screenDrawn = true;
    EnterKeyboardMode();
  }

  bool PaintCells(const ScreenModel& model) override {
    const std::size_t before = out_.size();
    painter_.Paint(model, out_);
    return out_.size() != before;
  }

  void GiveBack(const ScreenModel& model) override {
    restore.resizePending = false;
    if (Gone()) {
      RestoreKeyboardModes();
      return;
    }
    if (LeftToAnotherJob()) return;
    // The size at this moment, whatever it was when the run began or last
    // caught up; a run brought back to the foreground draws everything anew.
    int rows = 0, columns = 0;
    if (TerminalSize(rows, columns) && (rows != painter_.Rows() || columns != painter_.Columns())) {
      painter_.Resize(rows, columns);
    }
    if (restore.resumePending.exchange(false) || away_) painter_.Invalidate();
    out_.clear();
    Paint(model);
    painter_.AppendRestore(out_, model.cursorRow, model.cursorColumn);
    restore.screenDrawn = false;
    WriteAll(out_.data(), out_.size());
    RestoreKeyboardModes();
  }

  void EnterKeyboardMode() {
    if (!KeyboardAvailable()) return;
    restore.keyboardModesSet = true;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &keyboardModes_) != 0) restore.keyboardModesSet = false;
  }

  // Handles a resize or a resume that the signal handlers flagged: the
  // size again, the keyboard mode again and the whole model drawn anew.
  // True when it drew, or when the run is in the background and must not.
  bool AnswerSignals() {
    if (!restore.resizePending.load(std::memory_order_relaxed) &&
        !restore.resumePending.load(std::memory_order_relaxed)) {
      return false;
    }
    restore.resizePending = false;
    restore.resumePending = false;
    if (Finished() || Gone()) return false;
    if (!InForeground()) {
      away_ = true;
      return true;
    }
    away_ = false;
    int rows = 0, columns = 0;
    if (TerminalSize(rows, columns)) {
      painter_.Resize(rows, columns);
      PrepareInterruptedRestore(painter_, rows);
    }
    painter_.Invalidate();
    if (!Started() || LastModel() == nullptr) return false;
    EnterKeyboardMode();
    restore.screenDrawn = true;
    Draw(*LastModel());
    return true;
  }

  // Writes out_; a terminal that takes nothing is drawn on no more.
  void Send() {
    if (WriteAll(out_.data(), out_.size())) return;
    Lose();
    restore.screenDrawn = false;
  }

  const termios keyboardModes_;  // stdin while the screen is drawn
  const bool utf8Keys_;
  ScreenPainter painter_;
  std::string out_;
  bool away_ = false;  // continued in the background: nothing is drawn
};

}  // namespace

// The coarse clock (a few milliseconds fine) is plenty for pacing repaints
// and costs a fraction of the precise one.
double MonotonicSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

GlyphSet LocaleGlyphs() {
  // The locale does not change during a run: it is asked once.
  static const GlyphSet glyphs = [] {
    locale_t locale = ::newlocale(LC_CTYPE_MASK, "", nullptr);
    if (locale == nullptr) return GlyphSet::kAscii;
    const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    ::freelocale(locale);
    return utf8 ? GlyphSet::kUnicode : GlyphSet::kAscii;
  }();
  return glyphs;
}

bool WriteText(std::FILE* stream, std::string_view text) { return WriteBytes(stream, text); }

// Only for a real terminal of at least 80 x 24 whose TERM terminfo knows,
// and only when this run is the terminal's foreground job.
std::unique_ptr<Display> OpenFullScreen() {
  if (::isatty(STDOUT_FILENO) != 1) return nullptr;
  // A job started in the background gets plain lines: setting the
  // keyboard mode would stop it, and the screen belongs to the shell.
  if (!InForeground()) return nullptr;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return nullptr;
  if (!terminfo::Load(nullptr, STDOUT_FILENO)) return nullptr;
  if (!terminfo::Has("cup") || !terminfo::Has("clear")) return nullptr;

  int rows = 0, columns = 0;
  if (!TerminalSize(rows, columns)) {
    rows = terminfo::Number("lines");
    columns = terminfo::Number("cols");
  }
  if (!LargeEnough(rows, columns)) return nullptr;

  ColorDepth depth = ColorDepth::kMonochrome;
  const int colors = terminfo::Number("colors");
  if (ColorAllowed() && colors >= 8 && terminfo::Has("setaf") && terminfo::Has("setab")) {
    depth = colors >= 16 ? ColorDepth::kSixteen : ColorDepth::kEight;
  }

  const bool keyboard =
      ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &restore.foundModes) == 0;
  termios keyboardModes = restore.foundModes;
  keyboardModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keyboardModes.c_cc[VMIN] = 0;
  keyboardModes.c_cc[VTIME] = 0;

  // Only a screen that is drawn asks the locale.
  const GlyphSet glyphs = LocaleGlyphs();
  ScreenPainter painter({rows, columns, glyphs, depth});
  PrepareInterruptedRestore(painter, rows);
  platform::SetTerminalRestore(RestoreInterruptedTerminal);
  InstallTerminalSignalHandlers();

  return std::make_unique<TerminalDisplay>(rows, depth != ColorDepth::kMonochrome,
                                           keyboard ? &keyboardModes : nullptr, painter,
                                           glyphs == GlyphSet::kUnicode);
}

}  // namespace grpaudit

#include "console/terminal_display.h"

// The full-screen terminal. It is chosen only for a real terminal of at
// least 80 x 24 whose TERM terminfo knows; the model's page 0 is drawn by the
// ScreenPainter, at most about 20 times a second unless the console asks for
// it at once. While the screen is drawn, stdin (when it is a terminal) is
// non-canonical without echo, so a key can be taken without Enter. What a
// fatal signal needs to give the terminal back is prepared before anything
// is drawn, so the handler only writes bytes and calls tcsetattr.

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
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

#include "console/console.h"
#include "console/cp437.h"
#include "console/framed_progress.h"
#include "console/plain_display.h"
#include "console/plain_progress.h"
#include "console/repaint_pacer.h"
#include "console/screen_model.h"
#include "console/screen_painter.h"
#include "console/terminfo.h"
#include "dos/fatal_signals.h"

namespace grpaudit {
namespace {

constexpr int kMinimumColumns = 80;
constexpr int kMinimumRows = 24;

// The terminal's restore state, for the fatal-signal handler: set up before
// the first drawing, only read by the handler.
char interruptedRestore[1024];
std::size_t interruptedRestoreLength = 0;
termios foundModes{};
std::atomic<bool> keyboardModesSet{false};
std::atomic<bool> screenDrawn{false};

// Async-signal-safe: only write and poll.
void WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Another program left the terminal non-blocking: wait for room.
        pollfd output{STDOUT_FILENO, POLLOUT, 0};
        if (::poll(&output, 1, 1000) > 0) continue;
      }
      return;  // the terminal is gone; nothing more to do for it
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void GiveBackKeyboard() {
  if (keyboardModesSet.exchange(false)) ::tcsetattr(STDIN_FILENO, TCSANOW, &foundModes);
}

// Async-signal-safe: only write and tcsetattr.
void RestoreInterruptedTerminal() {
  if (screenDrawn.exchange(false)) WriteAll(interruptedRestore, interruptedRestoreLength);
  GiveBackKeyboard();
}

// The coarse clock (a few milliseconds fine) is plenty for pacing repaints
// and costs a fraction of the precise one.
double MonotonicSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

GlyphSet LocaleGlyphs() {
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", nullptr);
  if (locale == nullptr) return GlyphSet::kAscii;
  const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
  ::freelocale(locale);
  return utf8 ? GlyphSet::kUnicode : GlyphSet::kAscii;
}

class TerminalDisplay final : public Display {
 public:
  TerminalDisplay(int rows, bool color, bool keyboard, const ScreenPainter& painter)
      : rows_(rows), color_(color), keyboard_(keyboard), painter_(painter) {}
  // An exception that ends the run past Restore still gives the terminal back.
  ~TerminalDisplay() override { RestoreInterruptedTerminal(); }

  bool FullScreen() const override { return true; }
  int Rows() const override { return rows_; }
  bool Color() const override { return color_; }
  bool KeyboardAvailable() const override { return keyboard_; }

  void Show(const ScreenModel& model, bool now) override {
    if (finished_) return;
    const bool deferred = !now && started_;
    if (deferred && !pacer_.Changed()) return;
    if (started_ && model.Version() == paintedVersion_ && model.cursorRow == paintedRow_ &&
        model.cursorColumn == paintedColumn_) {
      return;
    }
    if (deferred && !pacer_.Due(MonotonicSeconds())) return;
    out_.clear();
    Paint(model);
    WriteAll(out_.data(), out_.size());
  }

  bool WaitForKey(int milliseconds) override {
    if (!keyboard_) {
      Sleep(milliseconds);
      return false;
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, milliseconds) > 0;
  }

  bool TakeKey() override {
    if (!keyboard_) return false;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) <= 0) return false;
    // One read takes a whole key, also the several bytes of a function or
    // cursor key. With VMIN 0 it never blocks.
    char bytes[64];
    return ::read(STDIN_FILENO, bytes, sizeof bytes) > 0;
  }

  void Sleep(int milliseconds) override {
    if (milliseconds <= 0) return;
    timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (::nanosleep(&wait, &wait) < 0 && errno == EINTR) {
    }
  }

  void Bell() override {
    out_.clear();
    painter_.AppendBell(out_);
    WriteAll(out_.data(), out_.size());
  }

  void Restore(const ScreenModel& model) override {
    if (!started_ || finished_) return;
    out_.clear();
    Paint(model);
    painter_.AppendRestore(out_, model.cursorRow, model.cursorColumn);
    screenDrawn = false;
    WriteAll(out_.data(), out_.size());
    GiveBackKeyboard();
    finished_ = true;
  }

 private:
  void Start() {
    started_ = true;
    screenDrawn = true;
    if (keyboard_) {
      termios modes = foundModes;
      modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      modes.c_cc[VMIN] = 0;
      modes.c_cc[VTIME] = 0;
      keyboardModesSet = true;
      if (::tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0) keyboardModesSet = false;
    }
  }

  void Paint(const ScreenModel& model) {
    if (!started_) Start();
    painter_.Paint(model, out_);
    paintedVersion_ = model.Version();
    paintedRow_ = model.cursorRow;
    paintedColumn_ = model.cursorColumn;
    pacer_.Painted(MonotonicSeconds());
  }

  const int rows_;
  const bool color_;
  const bool keyboard_;
  ScreenPainter painter_;
  std::string out_;
  bool started_ = false;
  bool finished_ = false;
  std::uint64_t paintedVersion_ = 0;
  int paintedRow_ = 0, paintedColumn_ = 0;
  RepaintPacer pacer_;
};

std::unique_ptr<Display> OpenTerminal(GlyphSet glyphs) {
  if (::isatty(STDOUT_FILENO) != 1) return nullptr;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return nullptr;
  if (!terminfo::Load(nullptr, STDOUT_FILENO)) return nullptr;
  if (!terminfo::Has("cup") || !terminfo::Has("clear")) return nullptr;

  int rows = 0, columns = 0;
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
  if (rows <= 0) rows = terminfo::Number("lines");
  if (columns <= 0) columns = terminfo::Number("cols");
  if (columns < kMinimumColumns || rows < kMinimumRows) return nullptr;

  ColorDepth depth = ColorDepth::kMonochrome;
  const int colors = terminfo::Number("colors");
  const char* noColor = std::getenv("NO_COLOR");
  const bool colorAllowed = noColor == nullptr || *noColor == '\0';
  if (colorAllowed && colors >= 8 && terminfo::Has("setaf") && terminfo::Has("setab")) {
    depth = colors >= 16 ? ColorDepth::kSixteen : ColorDepth::kEight;
  }

  const bool keyboard = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &foundModes) == 0;

  ScreenPainter painter({rows, columns, glyphs, depth});
  std::string restore;
  painter.AppendInterruptedRestore(restore);
  interruptedRestoreLength = std::min(restore.size(), sizeof interruptedRestore);
  std::memcpy(interruptedRestore, restore.data(), interruptedRestoreLength);
  dos::SetTerminalRestore(RestoreInterruptedTerminal);

  return std::make_unique<TerminalDisplay>(rows, depth != ColorDepth::kMonochrome, keyboard,
                                           painter);
}

}  // namespace

std::unique_ptr<Display> OpenDisplay() {
  if (std::unique_ptr<Display> terminal = OpenTerminal(LocaleGlyphs())) return terminal;
  return std::make_unique<PlainDisplay>();
}

std::unique_ptr<Progress> OpenProgress(Console& console) {
  if (console.Screen().FullScreen()) return std::make_unique<FramedProgress>(console);
  return std::make_unique<PlainProgress>(stdout, stderr, LocaleGlyphs());
}

}  // namespace grpaudit

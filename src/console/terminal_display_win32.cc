#include "console/terminal_display.h"

// The full screen in the Windows console. It is chosen when stdout is a
// console of at least 80 x 24 that accepts virtual terminal processing
// (Windows 10 and later); the ScreenPainter then draws with the console's
// built-in VT description, in UTF-8 (output code page 65001). A pipe or a
// file, or an older console, gets plain mode.
//
// Keys come from ReadConsoleInputW: a key press is one key-down record of a
// key that is not a bare modifier, so a function or cursor key is one key,
// and the records behind it stay for whatever reads the console next.
// Processed input stays on, so Ctrl-C remains a control event. A change of
// the window's size is seen at the next drawing or key test, which then
// draws the whole model anew.
//
// The console's modes, its output code page and its cursor are put back as
// found at every end: Restore, the display's destruction, and the console
// control handler, which runs on a thread of its own while the run goes on.
// Drawing takes a lock, which the handler takes for good, so nothing is
// drawn after its restore; the restore is made for the size at that moment.

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/cp437.h"
#include "console/framed_progress.h"
#include "console/plain_display.h"
#include "console/plain_progress.h"
#include "console/repaint_pacer.h"
#include "console/screen_model.h"
#include "console/screen_painter.h"
#include "dos/fatal_signals.h"

namespace grpaudit {
namespace {

constexpr int kMinimumColumns = 80;
constexpr int kMinimumRows = 24;
constexpr UINT kUtf8 = 65001;
// How long the control handler waits for a drawing in progress before it
// gives the restore up (output held by a selection in the console window).
constexpr int kRestoreWaitMs = 1000;

// The console as found, for every end of the run; set up before the first
// drawing and changed only under `drawing`.
HANDLE output = INVALID_HANDLE_VALUE;
HANDLE input = INVALID_HANDLE_VALUE;
DWORD foundOutputMode = 0;
DWORD foundInputMode = 0;
UINT foundCodePage = 0;
CONSOLE_CURSOR_INFO foundCursor{};
bool inputModeSet = false;
bool outputModeSet = false;
bool screenDrawn = false;
const ScreenPainter* drawnBy = nullptr;  // for the handler's restore
CRITICAL_SECTION drawing;

class Locked {
 public:
  Locked() { ::EnterCriticalSection(&drawing); }
  ~Locked() { ::LeaveCriticalSection(&drawing); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

void WriteAll(const std::string& text) {
  const char* data = text.data();
  std::size_t size = text.size();
  while (size > 0) {
    DWORD n = 0;
    if (!::WriteFile(output, data, static_cast<DWORD>(size), &n, nullptr) || n == 0) return;
    data += n;
    size -= n;
  }
}

bool WindowSize(int& rows, int& columns) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) return false;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  return rows > 0 && columns > 0;
}

// Modes, code page and cursor as found. Called with the lock held.
void GiveBackConsole() {
  if (inputModeSet) ::SetConsoleMode(input, foundInputMode);
  inputModeSet = false;
  if (outputModeSet) {
    ::SetConsoleCursorInfo(output, &foundCursor);
    if (foundCodePage != 0) ::SetConsoleOutputCP(foundCodePage);
    ::SetConsoleMode(output, foundOutputMode);
  }
  outputModeSet = false;
}

// For the control handler: takes the lock for good, so the run draws
// nothing more before it ends.
void RestoreInterruptedConsole() {
  bool locked = false;
  for (int waited = 0; waited < kRestoreWaitMs && !locked; waited += 10) {
    locked = ::TryEnterCriticalSection(&drawing) != 0;
    if (!locked) ::Sleep(10);
  }
  if (!locked) return;
  if (screenDrawn && drawnBy != nullptr) {
    int rows = drawnBy->Rows(), columns = 0;
    WindowSize(rows, columns);
    std::string restore;
    drawnBy->AppendInterruptedRestore(restore, rows);
    WriteAll(restore);
  }
  screenDrawn = false;
  GiveBackConsole();
}

double MonotonicSeconds() { return static_cast<double>(::GetTickCount64()) / 1000.0; }

bool IsModifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

bool IsKeyPress(const INPUT_RECORD& record) {
  return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
         !IsModifier(record.Event.KeyEvent.wVirtualKeyCode);
}

class ConsoleDisplay final : public Display {
 public:
  ConsoleDisplay(int rows, bool color, bool keyboard, const ScreenPainter& painter)
      : rows_(rows), color_(color), keyboard_(keyboard), painter_(painter) {
    Locked lock;
    drawnBy = &painter_;
  }
  // An exception that ends the run past Restore still gives the console back.
  ~ConsoleDisplay() override {
    Locked lock;
    if (screenDrawn) {
      std::string restore;
      painter_.AppendInterruptedRestore(restore, painter_.Rows());
      WriteAll(restore);
      screenDrawn = false;
    }
    GiveBackConsole();
    drawnBy = nullptr;
  }

  bool FullScreen() const override { return true; }
  int Rows() const override { return rows_; }
  bool Color() const override { return color_; }
  bool KeyboardAvailable() const override { return keyboard_; }

  void Show(const ScreenModel& model, bool now) override {
    if (finished_) return;
    model_ = &model;
    const bool deferred = !now && started_;
    if (deferred && !pacer_.Changed()) return;
    if (started_ && model.Version() == paintedVersion_ && model.cursorRow == paintedRow_ &&
        model.cursorColumn == paintedColumn_ && !Resized()) {
      return;
    }
    if (deferred && !pacer_.Due(MonotonicSeconds())) return;
    Draw(model);
  }

  bool WaitForKey(int milliseconds) override {
    if (!keyboard_) {
      Sleep(milliseconds);
      return false;
    }
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    for (;;) {
      if (KeyWaiting()) return true;
      const ULONGLONG now = ::GetTickCount64();
      if (now >= deadline) return false;
      ::WaitForSingleObject(input, static_cast<DWORD>(deadline - now));
    }
  }

  bool TakeKey() override {
    if (!keyboard_ || !KeyWaiting()) return false;
    INPUT_RECORD record{};
    DWORD n = 0;
    return ::ReadConsoleInputW(input, &record, 1, &n) && n == 1;
  }

  void Sleep(int milliseconds) override {
    if (milliseconds > 0) ::Sleep(static_cast<DWORD>(milliseconds));
  }

  void Bell() override {
    if (finished_) return;
    Locked lock;
    out_.clear();
    painter_.AppendBell(out_);
    WriteAll(out_);
  }

  void Restore(const ScreenModel& model) override {
    if (!started_ || finished_) return;
    finished_ = true;
    model_ = nullptr;
    Locked lock;
    Resized();  // the size at this moment
    out_.clear();
    Paint(model);
    painter_.AppendRestore(out_, model.cursorRow, model.cursorColumn);
    screenDrawn = false;
    WriteAll(out_);
    GiveBackConsole();
  }

 private:
  // True when the next input record is a key press. Records before it that
  // are no key press (key releases, modifiers, focus, a resize) are taken
  // out; a resize draws the whole model anew.
  bool KeyWaiting() {
    for (;;) {
      INPUT_RECORD record{};
      DWORD n = 0;
      if (!::PeekConsoleInputW(input, &record, 1, &n) || n == 0) break;
      if (IsKeyPress(record)) return true;
      ::ReadConsoleInputW(input, &record, 1, &n);
    }
    if (started_ && model_ != nullptr && Resized()) Draw(*model_);
    return false;
  }

  // True when the window's size differs from the painter's; the painter is
  // then given the new size and draws everything anew.
  bool Resized() {
    int rows = 0, columns = 0;
    if (!WindowSize(rows, columns)) return false;
    if (rows == painter_.Rows() && columns == painter_.Columns()) return false;
    Locked lock;
    painter_.Resize(rows, columns);
    return true;
  }

  void Draw(const ScreenModel& model) {
    Locked lock;
    out_.clear();
    Paint(model);
    WriteAll(out_);
  }

  void Start() {
    started_ = true;
    screenDrawn = true;
    if (keyboard_) {
      // Key records one at a time; processed input keeps Ctrl-C a control
      // event; window input reports a resize.
      DWORD mode = foundInputMode | ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
      mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                                  ENABLE_VIRTUAL_TERMINAL_INPUT);
      inputModeSet = ::SetConsoleMode(input, mode) != 0;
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
  const ScreenModel* model_ = nullptr;  // the model last shown, for a repaint on a resize
  bool started_ = false;
  bool finished_ = false;
  std::uint64_t paintedVersion_ = 0;
  int paintedRow_ = 0, paintedColumn_ = 0;
  RepaintPacer pacer_;
};

std::unique_ptr<Display> OpenConsole() {
  output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == INVALID_HANDLE_VALUE || output == nullptr) return nullptr;
  // Fails for a pipe or a file.
  if (!::GetConsoleMode(output, &foundOutputMode)) return nullptr;
  int rows = 0, columns = 0;
  if (!WindowSize(rows, columns)) return nullptr;
  if (columns < kMinimumColumns || rows < kMinimumRows) return nullptr;

  ::InitializeCriticalSection(&drawing);
  Locked lock;
  const DWORD vt = foundOutputMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  if (!::SetConsoleMode(output, vt)) return nullptr;  // a console older than Windows 10
  outputModeSet = true;
  ::GetConsoleCursorInfo(output, &foundCursor);
  foundCodePage = ::GetConsoleOutputCP();
  const GlyphSet glyphs = ::SetConsoleOutputCP(kUtf8) ? GlyphSet::kUnicode : GlyphSet::kAscii;

  const char* noColor = std::getenv("NO_COLOR");
  const bool colorAllowed = noColor == nullptr || *noColor == '\0';
  const ColorDepth depth = colorAllowed ? ColorDepth::kSixteen : ColorDepth::kMonochrome;

  input = ::GetStdHandle(STD_INPUT_HANDLE);
  const bool keyboard = input != INVALID_HANDLE_VALUE && input != nullptr &&
                        ::GetConsoleMode(input, &foundInputMode) != 0;

  dos::SetTerminalRestore(RestoreInterruptedConsole);
  return std::make_unique<ConsoleDisplay>(rows, colorAllowed, keyboard,
                                          ScreenPainter({rows, columns, glyphs, depth}));
}

}  // namespace

// Plain mode writes UTF-8 to a pipe or a file, as it does in a UTF-8 locale
// on Linux; an older console, which would show it wrongly, gets the ASCII
// stand-ins unless its code page is UTF-8.
GlyphSet LocaleGlyphs() {
  DWORD mode = 0;
  if (!::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return GlyphSet::kUnicode;
  return ::GetConsoleOutputCP() == kUtf8 ? GlyphSet::kUnicode : GlyphSet::kAscii;
}

std::unique_ptr<Display> OpenDisplay() {
  if (std::unique_ptr<Display> console = OpenConsole()) return console;
  return std::make_unique<PlainDisplay>();
}

std::unique_ptr<Progress> OpenProgress(Console& console) {
  if (console.Screen().FullScreen()) return std::make_unique<FramedProgress>(console);
  return std::make_unique<PlainProgress>(stdout, stderr, LocaleGlyphs());
}

}  // namespace grpaudit

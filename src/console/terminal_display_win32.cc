#include "console/terminal_display.h"

// The full screen in the Windows console, drawn through the console's own
// cell API (WriteConsoleOutputW), which every console takes alike: the
// classic one, Windows Terminal, and wine's. It is chosen when stdout is a
// console of at least 80 x 24; a pipe or a file gets plain mode.
//
// Drawing keeps a copy of what the window shows and writes only the rows
// that differ, each cell as the Unicode glyph of its CP437 byte in the
// colours of its attribute, which the console's attributes share with the
// PC's (light grey on black is the console's own colours; blinking is not
// shown). A scroll of the whole model is a line feed on the window's bottom
// row, so the top row goes to the console's scrollback as it would leave a
// PC screen. A change of the window's size is seen at the next drawing or
// key test, which then draws everything anew.
//
// Keys come from ReadConsoleInputW: a key press is one key-down record of a
// key that is not a bare modifier, so a function or cursor key is one key,
// and the records behind it stay for whatever reads the console next.
// A thread reads them, as a read must wait for wine's console to take input;
// every end of the run ends a read still waiting, which would otherwise
// leave wine's console taking no more input once the process has gone.
// Processed input stays on, so Ctrl-C remains a control event.
//
// The console's modes, colours and cursor are put back as found at every
// end: Restore, the display's destruction, and the console control handler,
// which runs on a thread of its own while the run goes on. Drawing takes a
// lock, which the handler takes for good, so nothing is drawn after its
// restore. The output code page is never changed: the cells are written as
// UTF-16.

#include <windows.h>
// After windows.h: _get_osfhandle.
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/framed_progress.h"
#include "console/plain_display.h"
#include "console/plain_progress.h"
#include "console/repaint_pacer.h"
#include "console/screen_model.h"
#include "platform/fatal_signals.h"

namespace grpaudit {
namespace {

constexpr int kMinimumColumns = 80;
constexpr int kMinimumRows = 24;
constexpr int kColumns = ScreenModel::kColumns;
constexpr std::uint8_t kDefaultAttribute = 0x07;  // the console's own colours
// How long the control handler waits for a drawing in progress before it
// gives the restore up (output held by a selection in the console window).
constexpr int kRestoreWaitMs = 1000;

// The console as found, for every end of the run; set up before the first
// drawing and changed only under `drawing`.
HANDLE output = INVALID_HANDLE_VALUE;
HANDLE input = INVALID_HANDLE_VALUE;
DWORD foundOutputMode = 0;
DWORD foundInputMode = 0;
WORD foundAttributes = kDefaultAttribute;
CONSOLE_CURSOR_INFO foundCursor{};
bool inputModeSet = false;
bool outputModeSet = false;
bool screenDrawn = false;
CRITICAL_SECTION drawing;
// The key reader's thread, whose wait for a key every end of the run ends:
// a read left waiting in the console when the process exits leaves wine's
// console deaf to the shell that started the run.
HANDLE keyThread = nullptr;
std::atomic<bool> keysEnded{false};
std::atomic<bool> keyReadOn{false};  // the thread is in ReadConsoleInputW, or about to be

class Locked {
 public:
  Locked() { ::EnterCriticalSection(&drawing); }
  ~Locked() { ::LeaveCriticalSection(&drawing); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// The window: its first row and column in the screen buffer, and its size.
struct Window {
  SHORT top = 0, left = 0;
  int rows = 0, columns = 0;
};

bool ReadWindow(Window& window) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) return false;
  window.top = info.srWindow.Top;
  window.left = info.srWindow.Left;
  window.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  window.columns = info.srWindow.Right - info.srWindow.Left + 1;
  return window.rows > 0 && window.columns > 0;
}

void Write(const wchar_t* text) {
  DWORD n = 0;
  ::WriteConsoleW(output, text, static_cast<DWORD>(wcslen(text)), &n, nullptr);
}

// How long an end of the run waits for the key reader to leave its read.
constexpr DWORD kKeyReadEndMs = 500;

// Ends the key reader's read, if one is on, and keeps it from starting
// another. The read is given a record to take (a focus event, which no
// shell reads as input), so it ends as any read does: a read cancelled
// instead (CancelSynchronousIo) still leaves wine's console deaf. Should
// the thread leave without it, the record stays, as harmless.
void EndKeyRead() {
  keysEnded = true;
  if (keyThread == nullptr || !keyReadOn) return;
  INPUT_RECORD wake{};
  wake.EventType = FOCUS_EVENT;
  wake.Event.FocusEvent.bSetFocus = TRUE;
  DWORD n = 0;
  if (::WriteConsoleInputW(input, &wake, 1, &n)) ::WaitForSingleObject(keyThread, kKeyReadEndMs);
}

// Modes, colours and cursor as found. Called with the lock held.
void RestoreConsoleModes() {
  EndKeyRead();
  if (inputModeSet) ::SetConsoleMode(input, foundInputMode);
  inputModeSet = false;
  if (outputModeSet) {
    ::SetConsoleTextAttribute(output, foundAttributes);
    ::SetConsoleCursorInfo(output, &foundCursor);
    ::SetConsoleMode(output, foundOutputMode);
  }
  outputModeSet = false;
}

// A blank written in the console's own colours where the cursor is, which
// stays there: a console that draws on a terminal (wine's) otherwise leaves
// the terminal in the colours of the last cell it drew.
void LeaveTheConsoleColours() {
  ::SetConsoleTextAttribute(output, foundAttributes);
  Write(L" \r");
}

// The cursor on the window's bottom row, then a line end, so the prompt
// comes below what was drawn. Called with the lock held.
void EndBelowTheScreen() {
  Window window;
  if (!ReadWindow(window)) return;
  ::SetConsoleTextAttribute(output, foundAttributes);
  ::SetConsoleCursorPosition(output,
                             COORD{window.left, static_cast<SHORT>(window.top + window.rows - 1)});
  Write(L"\r\n");
  LeaveTheConsoleColours();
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
  if (screenDrawn) EndBelowTheScreen();
  screenDrawn = false;
  RestoreConsoleModes();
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

// Key presses, read by a thread of their own. Only a read that waits makes
// some consoles (wine's) take what was typed, so the thread waits in
// ReadConsoleInputW; it reads only while a wait for a key is on and no key
// is held, so what is typed after the key a countdown takes stays in the
// console for the shell.
class KeyReader {
 public:
  KeyReader() = default;
  KeyReader(const KeyReader&) = delete;
  KeyReader& operator=(const KeyReader&) = delete;

  // Waits up to `milliseconds` for a key press; the thread is asked to
  // read unless a key is held or a read is on already.
  void Wait(int milliseconds) {
    if (held_) return;
    if (!Started()) {
      ::Sleep(static_cast<DWORD>(std::max(milliseconds, 0)));
      return;
    }
    if (!reading_.exchange(true)) {
      ::ResetEvent(arrived_);
      ::SetEvent(wanted_);
    }
    ::WaitForSingleObject(arrived_, static_cast<DWORD>(std::max(milliseconds, 0)));
  }
  bool Waiting() const { return held_; }
  // Consumes the key held, if any; true when there was one.
  bool ConsumeKey() { return held_.exchange(false); }

 private:
  bool Started() {
    if (thread_ != nullptr) return true;
    wanted_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    arrived_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (wanted_ == nullptr || arrived_ == nullptr) return false;
    thread_ = ::CreateThread(nullptr, 0, Run, this, 0, nullptr);
    keyThread = thread_;
    return thread_ != nullptr;
  }

  // Runs until the run ends its reads (EndKeyRead) or the process ends,
  // mostly waiting to be asked.
  static DWORD WINAPI Run(LPVOID self) {
    auto& reader = *static_cast<KeyReader*>(self);
    for (;;) {
      ::WaitForSingleObject(reader.wanted_, INFINITE);
      INPUT_RECORD record{};
      DWORD n = 0;
      do {
        keyReadOn = true;
        const bool read = !keysEnded && ::ReadConsoleInputW(input, &record, 1, &n);
        keyReadOn = false;
        if (!read) return 0;
      } while (n != 1 || !IsKeyPress(record));
      reader.held_ = true;
      reader.reading_ = false;
      ::SetEvent(reader.arrived_);
    }
  }

  HANDLE thread_ = nullptr;
  HANDLE wanted_ = nullptr;   // a read is asked for
  HANDLE arrived_ = nullptr;  // a key press is held
  std::atomic<bool> reading_{false};
  std::atomic<bool> held_{false};
};

// Page 0 of the model into the console window's cells.
class ConsolePainter {
 public:
  explicit ConsolePainter(bool color) : color_(color) {}

  const Window& Shown() const { return window_; }

  // The window now has another size; the next Paint clears it and draws
  // everything anew.
  void Invalidate() { started_ = false; }

  void Paint(const ScreenModel& model) {
    if (!started_) Start(model);
    for (std::uint64_t i = scrolls_; i < model.WholeScrolls(); ++i) ScrollOne();
    scrolls_ = model.WholeScrolls();
    const int rows = std::min(model.Rows(), window_.rows);
    const int columns = std::min(kColumns, window_.columns);
    std::vector<CHAR_INFO> line(static_cast<std::size_t>(columns));
    for (int row = 1; row <= rows; ++row) {
      bool same = true;
      for (int column = 1; column <= columns; ++column) {
        const Cell& wanted = model.At(0, row, column);
        Cell& shown = shown_[Index(row, column)];
        if (!(wanted == shown)) same = false;
        shown = wanted;
        line[static_cast<std::size_t>(column - 1)].Char.UnicodeChar =
            static_cast<WCHAR>(Cp437Glyph(wanted.character));
        line[static_cast<std::size_t>(column - 1)].Attributes = Attributes(wanted.attribute);
      }
      if (same && !stale_[static_cast<std::size_t>(row - 1)]) continue;
      stale_[static_cast<std::size_t>(row - 1)] = false;
      const SHORT y = static_cast<SHORT>(window_.top + row - 1);
      SMALL_RECT area{window_.left, y, static_cast<SHORT>(window_.left + columns - 1), y};
      ::WriteConsoleOutputW(output, line.data(), COORD{static_cast<SHORT>(columns), 1}, COORD{0, 0},
                            &area);
    }
    const int row = std::clamp(model.cursorRow, 1, window_.rows);
    const int column = std::clamp(model.cursorColumn, 1, window_.columns);
    ::SetConsoleCursorPosition(output, COORD{static_cast<SHORT>(window_.left + column - 1),
                                             static_cast<SHORT>(window_.top + row - 1)});
  }

 private:
  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * kColumns + static_cast<std::size_t>(column - 1);
  }

  // The window cleared in the console's own colours, from its top-left cell.
  void Start(const ScreenModel& model) {
    started_ = true;
    scrolls_ = model.WholeScrolls();
    ReadWindow(window_);
    shown_.assign(static_cast<std::size_t>(window_.rows) * kColumns, Cell{' ', kDefaultAttribute});
    stale_.assign(static_cast<std::size_t>(window_.rows), false);
    for (int row = 0; row < window_.rows; ++row) {
      const COORD at{window_.left, static_cast<SHORT>(window_.top + row)};
      DWORD n = 0;
      ::FillConsoleOutputCharacterW(output, L' ', static_cast<DWORD>(window_.columns), at, &n);
      ::FillConsoleOutputAttribute(output, foundAttributes, static_cast<DWORD>(window_.columns), at,
                                   &n);
    }
  }

  // A line feed on the bottom row: the console scrolls, or moves its window
  // down the buffer, and the top row is left behind.
  void ScrollOne() {
    ::SetConsoleTextAttribute(output, foundAttributes);
    ::SetConsoleCursorPosition(
        output, COORD{window_.left, static_cast<SHORT>(window_.top + window_.rows - 1)});
    Write(L"\n");
    ReadWindow(window_);
    std::copy(shown_.begin() + kColumns, shown_.end(), shown_.begin());
    std::fill(shown_.end() - kColumns, shown_.end(), Cell{' ', kDefaultAttribute});
    // What the console filled the new row with is its own affair (wine's
    // takes the colours of the last cell drawn): the row is drawn anew.
    stale_.erase(stale_.begin());
    stale_.push_back(true);
  }

  // The PC's attribute is the console's, less the blink bit, which would
  // brighten the background; light grey on black is the console's own.
  WORD Attributes(std::uint8_t attribute) const {
    if (attribute == kDefaultAttribute) return foundAttributes;
    if (!color_) {
      // Bright as bright white, a background as reverse video.
      if ((attribute & 0x70) != 0) return 0x70;
      return (attribute & 0x08) != 0 ? 0x0F : 0x07;
    }
    return attribute & 0x7F;
  }

  const bool color_;
  Window window_;
  std::vector<Cell> shown_;
  std::vector<bool> stale_;  // rows to draw whatever the copy says
  bool started_ = false;
  std::uint64_t scrolls_ = 0;
};

class ConsoleDisplay final : public Display {
 public:
  ConsoleDisplay(int rows, bool color, bool keyboard)
      : rows_(rows), color_(color), keyboard_(keyboard), painter_(color) {}
  // An exception that ends the run past Restore still gives the console back.
  ~ConsoleDisplay() override {
    Locked lock;
    if (screenDrawn) EndBelowTheScreen();
    screenDrawn = false;
    RestoreConsoleModes();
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
    if (AlreadyShown(model) && !Resized()) return;
    if (deferred && !pacer_.Due(MonotonicSeconds())) return;
    Locked lock;
    Paint(model);
  }

  double ShowIfDue(const ScreenModel& model) override {
    if (finished_) return 0;
    model_ = &model;
    // A resize is drawn at once.
    const bool resized = Resized();
    if (!resized && AlreadyShown(model)) return 0;
    if (started_ && !resized) {
      const double wait = pacer_.WaitBeforeRepaint(MonotonicSeconds());
      if (wait > 0) return wait;
    }
    Locked lock;
    Paint(model);
    return 0;
  }

  bool WaitForKey(int milliseconds) override {
    if (!keyboard_) {
      Sleep(milliseconds);
      return false;
    }
    keys_.Wait(milliseconds);
    if (started_ && !finished_ && model_ != nullptr && Resized()) {
      Locked lock;
      Paint(*model_);
    }
    return keys_.Waiting();
  }

  bool ConsumeKey() override { return keyboard_ && keys_.ConsumeKey(); }

  void Sleep(int milliseconds) override {
    if (milliseconds > 0) ::Sleep(static_cast<DWORD>(milliseconds));
  }

  void Bell() override {
    if (finished_) return;
    Locked lock;
    Write(L"\a");
  }

  void Restore(const ScreenModel& model) override {
    if (!started_ || finished_) return;
    finished_ = true;
    model_ = nullptr;
    Locked lock;
    Resized();  // the size at this moment
    Paint(model);
    if (model.cursorColumn == 1) LeaveTheConsoleColours();
    screenDrawn = false;
    RestoreConsoleModes();
  }

 private:
  // True when the window's size differs from the one drawn on; everything
  // is then drawn anew.
  bool Resized() {
    Window now;
    if (!started_ || !ReadWindow(now)) return false;
    const Window& shown = painter_.Shown();
    if (now.rows == shown.rows && now.columns == shown.columns) return false;
    painter_.Invalidate();
    return true;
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

  // Whether the console shows `model` as it is, cursor and all.
  bool AlreadyShown(const ScreenModel& model) const {
    return started_ && model.Version() == paintedVersion_ && model.cursorRow == paintedRow_ &&
           model.cursorColumn == paintedColumn_;
  }

  // Called with the lock held.
  void Paint(const ScreenModel& model) {
    if (!started_) Start();
    painter_.Paint(model);
    paintedVersion_ = model.Version();
    paintedRow_ = model.cursorRow;
    paintedColumn_ = model.cursorColumn;
    pacer_.Painted(MonotonicSeconds());
  }

  const int rows_;
  const bool color_;
  const bool keyboard_;
  ConsolePainter painter_;
  KeyReader keys_;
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
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) return nullptr;
  Window window;
  if (!ReadWindow(window)) return nullptr;
  if (window.columns < kMinimumColumns || window.rows < kMinimumRows) return nullptr;

  ::InitializeCriticalSection(&drawing);
  Locked lock;
  foundAttributes = info.wAttributes;
  ::GetConsoleCursorInfo(output, &foundCursor);
  // Processed output, for the line feed that scrolls and the tone.
  outputModeSet = ::SetConsoleMode(output, foundOutputMode | ENABLE_PROCESSED_OUTPUT) != 0;

  const char* noColor = std::getenv("NO_COLOR");
  const bool colorAllowed = noColor == nullptr || *noColor == '\0';

  input = ::GetStdHandle(STD_INPUT_HANDLE);
  const bool keyboard = input != INVALID_HANDLE_VALUE && input != nullptr &&
                        ::GetConsoleMode(input, &foundInputMode) != 0;

  dos::SetTerminalRestore(RestoreInterruptedConsole);
  return std::make_unique<ConsoleDisplay>(window.rows, colorAllowed, keyboard);
}

}  // namespace

// Every text reaches a console as the characters that the full screen
// shows, é and ■ among them, whatever the console's code page: written
// wide, past the C runtime, which would hand it the UTF-8 bytes. A pipe or a
// file gets UTF-8, as in a UTF-8 locale on Linux.
GlyphSet LocaleGlyphs() { return GlyphSet::kUnicode; }

bool WriteText(std::FILE* stream, std::string_view text) {
  HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  DWORD mode = 0;
  if (h == INVALID_HANDLE_VALUE || !::GetConsoleMode(h, &mode)) return WriteBytes(stream, text);
  // What the stream holds still goes first.
  if (std::fflush(stream) != 0) return false;
  std::wstring wide;
  if (!text.empty()) {
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    wide.resize(static_cast<std::size_t>(size));
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          size);
  }
  std::wstring lines;
  lines.reserve(wide.size() + 2);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] == L'\n' && (i == 0 || wide[i - 1] != L'\r')) lines.push_back(L'\r');
    lines.push_back(wide[i]);
  }
  // In pieces: older consoles refuse a write of more than about 64 KB.
  constexpr std::size_t kPiece = 8192;
  for (std::size_t at = 0; at < lines.size(); at += kPiece) {
    const DWORD size = static_cast<DWORD>(std::min(kPiece, lines.size() - at));
    DWORD written = 0;
    if (!::WriteConsoleW(h, lines.data() + at, size, &written, nullptr) || written != size) {
      return false;
    }
  }
  return true;
}

std::unique_ptr<Display> OpenDisplay() {
  if (std::unique_ptr<Display> console = OpenConsole()) return console;
  return std::make_unique<PlainDisplay>();
}

std::unique_ptr<Progress> OpenProgress(Console& console) {
  if (console.Screen().FullScreen()) return std::make_unique<FramedProgress>(console);
  return std::make_unique<PlainProgress>(stdout, stderr, LocaleGlyphs, WriteText);
}

}  // namespace grpaudit

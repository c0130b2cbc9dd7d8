#include "terminal/display_backend.h"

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
#include <memory>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/plain_progress.h"
#include "console/screen_model.h"
#include "platform/fatal_signals.h"
#include "platform/wide_text.h"
#include "terminal/paced_display.h"
#include "terminal/terminal_display.h"

namespace grpaudit {
namespace {

constexpr int kColumns = ScreenModel::kColumns;
constexpr std::uint8_t kDefaultAttribute = 0x07;  // the console's own colours
// How long the control handler waits for a drawing in progress before it
// gives the restore up (output held by a selection in the console window).
constexpr int kRestoreWaitMs = 1000;

// The console's restore state: the console as found and what the run set,
// for every end of the run, the control handler's among them. Set up before
// the first drawing and changed only under `drawing`.
struct RestoreState {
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
  // The key reader's thread, whose wait for a key every end of the run
  // ends: a read left waiting in the console when the process exits leaves
  // wine's console deaf to the shell that started the run.
  HANDLE keyThread = nullptr;
  std::atomic<bool> keysEnded{false};
  std::atomic<bool> keyReadOn{false};  // the thread is in ReadConsoleInputW, or about to be
};
RestoreState restore;

class Locked {
 public:
  Locked() { ::EnterCriticalSection(&restore.drawing); }
  ~Locked() { ::LeaveCriticalSection(&restore.drawing); }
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
  if (!::GetConsoleScreenBufferInfo(restore.output, &info)) return false;
  window.top = info.srWindow.Top;
  window.left = info.srWindow.Left;
  window.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  window.columns = info.srWindow.Right - info.srWindow.Left + 1;
  return window.rows > 0 && window.columns > 0;
}

void Write(const wchar_t* text) {
  DWORD n = 0;
  ::WriteConsoleW(restore.output, text, static_cast<DWORD>(wcslen(text)), &n, nullptr);
}

// How long an end of the run waits for the key reader to leave its read.
constexpr DWORD kKeyReadEndMs = 500;

// Ends the key reader's read, if one is on, and keeps it from starting
// another. The read is given a record to take (a focus event, which no
// shell reads as input), so it ends as any read does: a read cancelled
// instead (CancelSynchronousIo) still leaves wine's console deaf. Should
// the thread leave without it, the record stays, as harmless.
void EndKeyRead() {
  restore.keysEnded = true;
  if (restore.keyThread == nullptr || !restore.keyReadOn) return;
  INPUT_RECORD wake{};
  wake.EventType = FOCUS_EVENT;
  wake.Event.FocusEvent.bSetFocus = TRUE;
  DWORD n = 0;
  if (::WriteConsoleInputW(restore.input, &wake, 1, &n))
    ::WaitForSingleObject(restore.keyThread, kKeyReadEndMs);
}

// Modes, colours and cursor as found. Called with the lock held.
void RestoreConsoleModes() {
  EndKeyRead();
  if (restore.inputModeSet) ::SetConsoleMode(restore.input, restore.foundInputMode);
  restore.inputModeSet = false;
  if (restore.outputModeSet) {
    ::SetConsoleTextAttribute(restore.output, restore.foundAttributes);
    ::SetConsoleCursorInfo(restore.output, &restore.foundCursor);
    ::SetConsoleMode(restore.output, restore.foundOutputMode);
  }
  restore.outputModeSet = false;
}

// A blank written in the console's own colours where the cursor is, which
// stays there: a console that draws on a terminal (wine's) otherwise leaves
// the terminal in the colours of the last cell it drew.
void LeaveTheConsoleColours() {
  ::SetConsoleTextAttribute(restore.output, restore.foundAttributes);
  Write(L" \r");
}

// The cursor on the window's bottom row, then a line end, so the prompt
// comes below what was drawn. Called with the lock held.
void EndBelowTheScreen() {
  Window window;
  if (!ReadWindow(window)) return;
  ::SetConsoleTextAttribute(restore.output, restore.foundAttributes);
  ::SetConsoleCursorPosition(restore.output,
                             COORD{window.left, static_cast<SHORT>(window.top + window.rows - 1)});
  Write(L"\r\n");
  LeaveTheConsoleColours();
}

// The prompt below what was drawn, and the console as found. Called with
// the lock held.
void EndTheRun() {
  if (restore.screenDrawn) EndBelowTheScreen();
  restore.screenDrawn = false;
  RestoreConsoleModes();
}

// For the control handler: takes the lock for good, so the run draws
// nothing more before it ends.
void RestoreInterruptedConsole() {
  bool locked = false;
  for (int waited = 0; waited < kRestoreWaitMs && !locked; waited += 10) {
    locked = ::TryEnterCriticalSection(&restore.drawing) != 0;
    if (!locked) ::Sleep(10);
  }
  if (locked) EndTheRun();
}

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
    restore.keyThread = thread_;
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
        restore.keyReadOn = true;
        const bool read = !restore.keysEnded && ::ReadConsoleInputW(restore.input, &record, 1, &n);
        restore.keyReadOn = false;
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
      ::WriteConsoleOutputW(restore.output, line.data(), COORD{static_cast<SHORT>(columns), 1},
                            COORD{0, 0}, &area);
    }
    const int row = std::clamp(model.cursorRow, 1, window_.rows);
    const int column = std::clamp(model.cursorColumn, 1, window_.columns);
    ::SetConsoleCursorPosition(restore.output, COORD{static_cast<SHORT>(window_.left + column - 1),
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
      ::FillConsoleOutputCharacterW(restore.output, L' ', static_cast<DWORD>(window_.columns), at,
                                    &n);
      ::FillConsoleOutputAttribute(restore.output, restore.foundAttributes,
                                   static_cast<DWORD>(window_.columns), at, &n);
    }
  }

  // A line feed on the bottom row: the console scrolls, or moves its window
  // down the buffer, and the top row is left behind.
  void ScrollOne() {
    ::SetConsoleTextAttribute(restore.output, restore.foundAttributes);
    ::SetConsoleCursorPosition(
        restore.output, COORD{window_.left, static_cast<SHORT>(window_.top + window_.rows - 1)});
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
    if (attribute == kDefaultAttribute) return restore.foundAttributes;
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

class ConsoleDisplay final : public PacedDisplay {
 public:
  // With nothing to draw the scan need not wait for the display: nothing
  // wakes its wait on a resize, which is seen at the next drawing instead.
  ConsoleDisplay(int rows, bool color, bool keyboard)
      : PacedDisplay(rows, color, keyboard, 0), painter_(color) {}
  // An exception that ends the run past Restore still gives the console back.
  ~ConsoleDisplay() override {
    Locked lock;
    EndTheRun();
  }

  bool WaitForKey(int milliseconds) override {
    if (!KeyboardAvailable()) {
      Sleep(milliseconds);
      return false;
    }
    keys_.Wait(milliseconds);
    CatchUp();
    return keys_.Waiting();
  }

  bool ConsumeKey() override { return KeyboardAvailable() && keys_.ConsumeKey(); }

  void Sleep(int milliseconds) override {
    if (milliseconds > 0) ::Sleep(static_cast<DWORD>(milliseconds));
  }

  void Bell() override {
    if (Finished()) return;
    Locked lock;
    Write(L"\a");
  }

 private:
  // A resize is drawn at once.
  bool CatchUp() override {
    if (LastModel() == nullptr || !Resized()) return false;
    Draw(*LastModel());
    return true;
  }

  void Draw(const ScreenModel& model) override {
    Locked lock;
    Paint(model);
  }

  void Start() override {
    restore.screenDrawn = true;
    if (KeyboardAvailable()) {
      // Key records one at a time; processed input keeps Ctrl-C a control
      // event; window input reports a resize.
      DWORD mode = restore.foundInputMode | ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
      mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                                  ENABLE_VIRTUAL_TERMINAL_INPUT);
      restore.inputModeSet = ::SetConsoleMode(restore.input, mode) != 0;
    }
  }

  // Called with the lock held.
  bool PaintCells(const ScreenModel& model) override {
    painter_.Paint(model);
    return true;
  }

  void GiveBack(const ScreenModel& model) override {
    Locked lock;
    Resized();  // the size at this moment
    Paint(model);
    if (model.cursorColumn == 1) LeaveTheConsoleColours();
    restore.screenDrawn = false;
    RestoreConsoleModes();
  }

  // True when the window's size differs from the one drawn on; everything
  // is then drawn anew.
  bool Resized() {
    Window now;
    if (!Started() || !ReadWindow(now)) return false;
    const Window& shown = painter_.Shown();
    if (now.rows == shown.rows && now.columns == shown.columns) return false;
    painter_.Invalidate();
    return true;
  }

  ConsolePainter painter_;
  KeyReader keys_;
};

}  // namespace

double MonotonicSeconds() { return static_cast<double>(::GetTickCount64()) / 1000.0; }

// Only for a console of at least 80 x 24.
std::unique_ptr<Display> OpenFullScreen() {
  restore.output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (restore.output == INVALID_HANDLE_VALUE || restore.output == nullptr) return nullptr;
  // Fails for a pipe or a file.
  if (!::GetConsoleMode(restore.output, &restore.foundOutputMode)) return nullptr;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(restore.output, &info)) return nullptr;
  Window window;
  if (!ReadWindow(window)) return nullptr;
  if (!LargeEnough(window.rows, window.columns)) return nullptr;

  ::InitializeCriticalSection(&restore.drawing);
  Locked lock;
  restore.foundAttributes = info.wAttributes;
  ::GetConsoleCursorInfo(restore.output, &restore.foundCursor);
  // Processed output, for the line feed that scrolls and the tone.
  restore.outputModeSet =
      ::SetConsoleMode(restore.output, restore.foundOutputMode | ENABLE_PROCESSED_OUTPUT) != 0;

  restore.input = ::GetStdHandle(STD_INPUT_HANDLE);
  const bool keyboard = restore.input != INVALID_HANDLE_VALUE && restore.input != nullptr &&
                        ::GetConsoleMode(restore.input, &restore.foundInputMode) != 0;

  platform::SetTerminalRestore(RestoreInterruptedConsole);
  return std::make_unique<ConsoleDisplay>(window.rows, ColorAllowed(), keyboard);
}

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
  const std::wstring wide = platform::Utf16FromUtf8(text);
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

}  // namespace grpaudit

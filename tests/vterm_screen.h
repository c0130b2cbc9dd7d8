#pragma once
// A terminal emulator for tests: libvterm fed with a program's output, read
// back as cells. Rows and columns count from 1, as on the program's screen.

#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace grpaudit::testing {

inline constexpr int kDefaultColour = -1;  // the terminal's own foreground or background
inline constexpr int kRgbColour = -2;      // a 24-bit colour (the program never sends one)

// One cell as the emulator shows it.
struct ScreenCell {
  std::string text;         // the cell's character as UTF-8; " " for an empty cell
  int fg = kDefaultColour;  // indexed colour 0-255, or one of the two values above
  int bg = kDefaultColour;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

class VtermScreen {
 public:
  // A UTF-8 terminal of `rows` x `columns`, alternate screen enabled so a
  // switch to it is seen.
  VtermScreen(int rows, int columns);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes);
  // The terminal's new size, as a window resize would give it.
  void Resize(int rows, int columns);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  ScreenCell Cell(int row, int column) const;
  // The text of columns first..last of `row`, one character per cell.
  std::string Text(int row, int first, int last) const;
  std::string Row(int row) const { return Text(row, 1, columns_); }
  // True when some row holds `utf8`.
  bool Shows(std::string_view utf8) const;

  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return cursorVisible_; }
  // The attributes the next printed character would get.
  ScreenCell Pen() const;
  bool AltScreenUsed() const { return altScreenUsed_; }
  int Bells() const { return bells_; }
  // The rows that scrolled off the top into the scrollback, oldest first,
  // each as its text (trailing blanks kept, one character per cell).
  const std::vector<std::string>& Scrollback() const { return scrollback_; }

 private:
  static int OnSetTermProp(int prop, void* value, void* self);
  static int OnBell(void* self);
  static int OnPushLine(int columns, const void* cells, void* self);

  int rows_, columns_;
  VTerm* vt_;
  VTermScreen* screen_;
  bool cursorVisible_ = true;
  bool altScreenUsed_ = false;
  int bells_ = 0;
  std::vector<std::string> scrollback_;
};

}  // namespace grpaudit::testing

/*
 * Runs libvterm over a program's output and turns the result into plain cells and strings a test
 * can compare. Bytes go in through Feed; while parsing them, libvterm calls back into the object,
 * which records cursor visibility, use of the alternate screen, bells and rows pushed off the top.
 * Cell reads the screen layer on demand, and Text and Shows build on it, while the cursor and pen
 * queries ask the state layer beneath.
 */
#include "vterm_screen.h"

#include <vterm.h>

namespace grpaudit::testing {
namespace {

// The default test must come first: libvterm marks a default colour with a flag beside its type,
// so it would otherwise pass as indexed or RGB.
int ColourIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return kDefaultColour;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return kRgbColour;
}

// The lead byte carries the top bits and each later byte six more: U+00E9 becomes C3 A9, and
// U+255A becomes E2 95 9A.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

int VtermScreen::OnSetTermProp(int prop, void* value, void* self) {
  auto* me = static_cast<VtermScreen*>(self);
  const auto* v = static_cast<const VTermValue*>(value);
  // This flag latches: leaving the alternate screen does not clear it, whereas cursor visibility
  // follows the latest change.
  if (prop == VTERM_PROP_ALTSCREEN && v->boolean) me->altScreenUsed_ = true;
  if (prop == VTERM_PROP_CURSORVISIBLE) me->cursorVisible_ = v->boolean != 0;
  return 1;
}

int VtermScreen::OnBell(void* self) {
  ++static_cast<VtermScreen*>(self)->bells_;
  return 1;
}

int VtermScreen::OnPushLine(int columns, const void* cells, void* self) {
  auto* me = static_cast<VtermScreen*>(self);
  const auto* line = static_cast<const VTermScreenCell*>(cells);
  std::string text;
  for (int i = 0; i < columns; ++i) {
    if (line[i].chars[0] == 0) {
      text.push_back(' ');
    } else {
      // A cell may hold a base character plus combining marks; the list ends at a zero or when the
      // array is full.
      for (int j = 0; j < VTERM_MAX_CHARS_PER_CELL && line[i].chars[j] != 0; ++j) {
        AppendUtf8(text, line[i].chars[j]);
      }
    }
  }
  me->scrollback_.push_back(std::move(text));
  return 1;
}

VtermScreen::VtermScreen(int rows, int columns)
    : rows_(rows), columns_(columns), vt_(vterm_new(rows, columns)) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps the pointer, not a copy, so the table must be static. Its slots are positional,
  // and the lambdas adapt libvterm's types to the void pointers of the handlers.
  static const VTermScreenCallbacks callbacks = {
      nullptr,  // damage
      nullptr,  // moverect
      nullptr,  // movecursor
      [](VTermProp prop, VTermValue* value, void* self) {
        return OnSetTermProp(prop, value, self);
      },
      [](void* self) { return OnBell(self); },
      nullptr,  // resize
      [](int columns, const VTermScreenCell* cells, void* self) {
        return OnPushLine(columns, cells, self);
      },
      nullptr,  // sb_popline
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  // The reset comes after the callbacks are set, so property changes it reports reach this object.
  vterm_screen_reset(screen_, 1);
}

// Freeing the terminal also frees the screen obtained from it.
VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::Feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void VtermScreen::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
  vterm_screen_flush_damage(screen_);
}

ScreenCell VtermScreen::Cell(int row, int column) const {
  // Zeroed first, so a position outside the screen, which libvterm leaves unfilled, reads as a
  // blank.
  VTermScreenCell cell{};
  VTermPos pos{row - 1, column - 1};
  vterm_screen_get_cell(screen_, pos, &cell);
  ScreenCell out;
  if (cell.chars[0] == 0) {
    out.text.push_back(' ');
  } else {
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      AppendUtf8(out.text, cell.chars[i]);
    }
  }
  out.fg = ColourIndex(cell.fg, true);
  out.bg = ColourIndex(cell.bg, false);
  out.bold = cell.attrs.bold;
  out.blink = cell.attrs.blink;
  out.reverse = cell.attrs.reverse;
  return out;
}

std::string VtermScreen::Text(int row, int first, int last) const {
  std::string text;
  for (int column = first; column <= last; ++column) text += Cell(row, column).text;
  return text;
}

// Each row is searched alone, so text that wraps onto the next row is not found.
bool VtermScreen::Shows(std::string_view utf8) const {
  for (int row = 1; row <= rows_; ++row) {
    if (Row(row).find(utf8) != std::string::npos) return true;
  }
  return false;
}

int VtermScreen::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtermScreen::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

ScreenCell VtermScreen::Pen() const {
  VTermState* state = vterm_obtain_state(vt_);
  ScreenCell pen;
  // One union serves every query, so each result is copied out before the next call overwrites it.
  VTermValue value{};
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
  pen.fg = ColourIndex(value.color, true);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
  pen.bg = ColourIndex(value.color, false);
  vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &value);
  pen.bold = value.boolean != 0;
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &value);
  pen.blink = value.boolean != 0;
  vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &value);
  pen.reverse = value.boolean != 0;
  return pen;
}

}  // namespace grpaudit::testing

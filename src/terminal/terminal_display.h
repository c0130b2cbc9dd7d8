#pragma once
// Chooses how this run is shown: the full-screen terminal when stdout is a
// terminal, TERM is known and not "dumb", and the terminal has at least 80
// columns and 24 rows; plain mode otherwise.

#include <cstdio>
#include <memory>
#include <string_view>

#include "console/cp437.h"
#include "console/display.h"
#include "console/progress.h"

namespace grpaudit {

class Console;

std::unique_ptr<Display> OpenDisplay();

// The glyphs for this run's locale: Unicode in a UTF-8 locale, else ASCII
// stand-ins. On Windows always Unicode: WriteText gives a console the
// characters themselves, whatever its code page, and a pipe or a file UTF-8.
GlyphSet LocaleGlyphs();

// Writes UTF-8 `text` (lines ended by '\n') to `stream`, stdout or stderr,
// and flushes it; false when that fails. Each stream is asked for itself:
// a Windows console gets the characters (WriteConsoleW, lines ended by CR
// LF), anything else the bytes.
bool WriteText(std::FILE* stream, std::string_view text);

// The progress of the mode that `console`'s display is in: the framed screen,
// or plain lines on stdout and stderr.
std::unique_ptr<Progress> OpenProgress(Console& console);

}  // namespace grpaudit

#pragma once
// Chooses how this run is shown: the full-screen terminal when stdout is a
// terminal, TERM is known and not "dumb", and the terminal has at least 80
// columns and 24 rows; plain mode otherwise.

#include <memory>

#include "console/cp437.h"
#include "console/display.h"
#include "console/progress.h"

namespace grpaudit {

class Console;

std::unique_ptr<Display> OpenDisplay();

// The glyphs for this run's locale: Unicode in a UTF-8 locale, else ASCII
// stand-ins.
GlyphSet LocaleGlyphs();

// The progress of the mode that `console`'s display is in: the framed screen,
// or plain lines on stdout and stderr.
std::unique_ptr<Progress> OpenProgress(Console& console);

}  // namespace grpaudit

#pragma once
// Chooses the display for this run: the full-screen terminal when stdout is
// a terminal, TERM is known and not "dumb", and the terminal has at least
// 80 columns and 24 rows; plain mode otherwise.

#include <memory>

#include "console/display.h"

namespace grpaudit {

std::unique_ptr<Display> OpenDisplay();

}  // namespace grpaudit

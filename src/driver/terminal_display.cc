#include "driver/terminal_display.h"

#include <cstdio>

#include "driver/plain_display.h"

namespace grpaudit {

// Placeholder until the terminal backend lands: always plain mode.
std::unique_ptr<Display> OpenDisplay() { return std::make_unique<PlainDisplay>(stdout, stderr); }

}  // namespace grpaudit

#include "terminal/terminal_display.h"

// The host's twin opens the full screen where it can; every other run gets
// plain mode.

#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "console/framed_progress.h"
#include "console/plain_display.h"
#include "console/plain_progress.h"
#include "terminal/display_backend.h"

namespace grpaudit {

bool ColorAllowed() {
  const char* noColor = std::getenv("NO_COLOR");
  return noColor == nullptr || *noColor == '\0';
}

std::unique_ptr<Display> OpenDisplay() {
  if (std::unique_ptr<Display> full = OpenFullScreen()) return full;
  return std::make_unique<PlainDisplay>();
}

std::unique_ptr<Progress> OpenProgress(Console& console) {
  if (console.Screen().FullScreen()) return std::make_unique<FramedProgress>(console);
  return std::make_unique<PlainProgress>(stdout, stderr, LocaleGlyphs, WriteText);
}

}  // namespace grpaudit

/*
 * Steps back from CR to CR until one surely ends a line.
 */
#include "logscan/line_rules.h"

namespace grpaudit {

std::size_t LastSureLineEnd(const char* data, std::size_t lineStart, std::size_t from,
                            std::size_t to) {
  for (std::size_t end = to; end > from;) {
    const std::size_t cr = FindLast(data, from, end, kCR);
    if (cr == end) return to;
    // In "a\r\n\r" the CR at 3 follows an LF and is passed over; 1 is returned.
    if (EndsLine(data, cr, lineStart, false)) return cr;
    end = cr;
  }
  return to;
}

}  // namespace grpaudit

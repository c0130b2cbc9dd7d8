/*
 * Both searches pass over a CR that directly follows an LF; `lfBefore` answers for the byte before
 * `from`, which is not read.
 */
#include "logscan/line_rules.h"

namespace grpaudit {

std::size_t LastSureLineEnd(const char* data, std::size_t from, std::size_t to, bool lfBefore) {
  for (std::size_t end = to; end > from;) {
    const std::size_t cr = FindLast(data, from, end, kCR);
    if (cr == end) return to;
    if (cr > from ? data[cr - 1] != kLF : !lfBefore) return cr;
    end = cr;
  }
  return to;
}

std::size_t NextLineEnd(const char* data, std::size_t from, std::size_t to, bool lfBefore) {
  for (std::size_t at = from;;) {
    const std::size_t stop = FindEither(data, at, to, kCR, kCtrlZ);
    if (stop == to || data[stop] == kCtrlZ) return stop;
    // In LF CR CR the first CR is skipped and the second, preceded by a CR, is returned.
    if (stop > from ? data[stop - 1] != kLF : !lfBefore) return stop;
    at = stop + 1;
  }
}

}  // namespace grpaudit

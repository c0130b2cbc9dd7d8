#include "logscan/thin_lines.h"

#include <cstring>

#include "logscan/block_search.h"
#include "logscan/marker.h"

namespace grpaudit {
namespace {

constexpr char kNul = 0;

// Whether the CR at `cr` surely ends its line: its byte before is in the
// block and is not an LF.
bool SureLineEnd(const char* data, std::size_t cr) { return cr > 0 && data[cr - 1] != '\n'; }

// The first CR in [from, to) that surely ends a line, or `to`.
std::size_t FirstSureLineEnd(const char* data, std::size_t from, std::size_t to) {
  for (std::size_t at = from; at < to; ++at) {
    at = FindEither(data, at, to, '\r', '\r');
    if (at == to || SureLineEnd(data, at)) return at;
  }
  return to;
}

// The last CR in [from, to) that surely ends a line, or `to`.
std::size_t LastSureLineEnd(const char* data, std::size_t from, std::size_t to) {
  for (std::size_t end = to; end > from;) {
    const std::size_t cr = FindLast(data, from, end, '\r');
    if (cr == end) return to;
    if (SureLineEnd(data, cr)) return cr;
    end = cr;
  }
  return to;
}

}  // namespace

std::size_t ThinLines(const char* in, std::size_t size, char* out) {
  std::size_t copied = 0;
  std::size_t from = 0;  // in[from, at) is still to be copied
  const auto copyTo = [&](std::size_t to) {
    std::memcpy(out + copied, in + from, to - from);
    copied += to - from;
    from = to;
  };
  for (std::size_t at = 0; at < size;) {
    const std::size_t event = FindEvent(in, at, size, false, kMarkerPair);
    // A marker begun before `event` would have been found there, so the
    // lines between the first and the last sure line end before it cannot
    // count.
    const std::size_t first = FirstSureLineEnd(in, at, event);
    if (first < event) {
      const std::size_t last = LastSureLineEnd(in, first + 1, event);
      if (last < event) {
        copyTo(first + 1);
        from = last + 1;
      }
    }
    if (event == size) break;
    if (in[event] == kNul) {
      copyTo(event + 1);
      from = at = FindNeither(in, event, size, kNul, kNul);
    } else {
      at = event + 1;
    }
  }
  copyTo(size);
  return copied;
}

}  // namespace grpaudit

#include "logscan/line_scanner.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "logscan/block_search.h"
#include "logscan/same_bytes.h"

namespace grpaudit {
namespace {

constexpr std::size_t kMarkerLength = kNotExistMarker.size();

// The one marker check: three words, the last two overlapping, instead of a
// call of memcmp, since it runs once per counting line. Reads 24 bytes.
bool MarkerAt(const char* data, std::size_t at, std::size_t limit) {
  static_assert(kMarkerLength > 16 && kMarkerLength <= 24);
  using same_bytes::Load8;
  const char* p = data + at;
  const char* m = kNotExistMarker.data();
  return at + kMarkerLength <= limit &&
         ((Load8(p) ^ Load8(m)) | (Load8(p + 8) ^ Load8(m + 8)) |
          (Load8(p + kMarkerLength - 8) ^ Load8(m + kMarkerLength - 8))) == 0;
}

// The first place in [from, to) of a line's text where the marker begins,
// or `to`. The text holds no NUL; kSearchSlack bytes after it are readable.
std::size_t FindMarker(const char* data, std::size_t from, std::size_t to) {
  for (std::size_t at = from;;) {
    const std::size_t event = FindAnyOrPair(data, at, to, kMarkerOnly);
    if (event == to || MarkerAt(data, event, to)) return event;
    at = event + 1;
  }
}

// The first line end in [from, to) of a line that has begun: a CR that ends
// it (`lfBefore` tells of the byte before `from`), or a Ctrl-Z. Gives `to`
// when there is none.
std::size_t LineEnd(const char* data, std::size_t from, std::size_t to, bool lfBefore) {
  for (std::size_t at = from;;) {
    const std::size_t stop = FindEither(data, at, to, kCR, kCtrlZ);
    if (stop == to || data[stop] == kCtrlZ || EndsLine(data, stop, from, lfBefore)) return stop;
    at = stop + 1;
  }
}

// Moves the bytes of [bytes, bytes + size) other than NUL to its front, in
// order; gives how many there are.
std::size_t SqueezeOutNuls(char* bytes, std::size_t size) {
  std::size_t out = 0;
  for (std::size_t at = 0; at < size;) {
    const void* found = std::memchr(bytes + at, kNul, size - at);
    const std::size_t nul = found == nullptr ? size : static_cast<const char*>(found) - bytes;
    if (out != at) std::memmove(bytes + out, bytes + at, nul - at);
    out += nul - at;
    at = FindNeither(bytes, nul, size, kNul, kNul);  // a run of NULs in one step
  }
  return out;
}

}  // namespace

void LineScanner::End(ListTextSink& sink) {
  if (inLine_ && !decided_ && gavePending_) sink.Dropped();
  inLine_ = false;
}

// The line's first marker is at `markerAt` of `text`, whose first character
// is the line's `offset`th (from 0), after the held characters when
// `afterHeld`: it counts, or what it gave is dropped.
inline void LineScanner::Decide(ListTextSink& sink, const char* text, std::size_t markerAt,
                                std::uint64_t offset, bool afterHeld) {
  decided_ = true;
  if (offset + markerAt >= kFirstMarkerOffset) {
    if (afterHeld && tailSize_ > 0) Give(sink, tail_, tailSize_, chars_ - tailSize_, false);
    Give(sink, text, markerAt + 1, offset, true);
  } else if (gavePending_) {
    sink.Dropped();
  }
}

// More of a line that goes on: its last characters are held, where a marker
// may begin; the rest is handed on.
void LineScanner::Hold(ListTextSink& sink, const char* text, std::size_t size) {
  const std::uint64_t tailOffset = chars_ - tailSize_;  // of tail_[0]
  chars_ += size;
  const std::size_t total = tailSize_ + size;
  if (total <= kTailSize) {
    std::memcpy(tail_ + tailSize_, text, size);
    tailSize_ = total;
    return;
  }
  const std::size_t leaving = total - kTailSize;
  const std::size_t fromTail = std::min(leaving, tailSize_);
  Give(sink, tail_, fromTail, tailOffset, false);
  Give(sink, text, leaving - fromTail, tailOffset + fromTail, false);
  if (size >= kTailSize) {
    std::memcpy(tail_, text + size - kTailSize, kTailSize);
  } else {
    std::memmove(tail_, tail_ + fromTail, tailSize_ - fromTail);
    std::memcpy(tail_ + (tailSize_ - fromTail), text, size);
  }
  tailSize_ = kTailSize;
}

// Hands on the characters of `text` that belong to the list (those from the
// line's third on); `offset` is that of text[0] in the line.
inline void LineScanner::Give(ListTextSink& sink, const char* text, std::size_t size,
                              std::uint64_t offset, bool counted) {
  const std::uint64_t skip =
      offset < kListOffset ? std::min<std::uint64_t>(size, kListOffset - offset) : 0;
  const std::string_view list(text + skip, size - skip);
  if (counted) {
    sink.Counted(list);
  } else if (!list.empty()) {
    sink.Pending(list);
    gavePending_ = true;
  }
}

// The line ends at `end` (a CR or a Ctrl-Z), or goes on past `to` when `end`
// is `to`, its last byte an LF when `lastIsLF`. Gives where the next line
// begins.
inline std::size_t LineScanner::EndLine(const char* data, std::size_t end, std::size_t to,
                                        bool lastIsLF) {
  if (end == to) {
    before_ = lastIsLF ? Before::kLineLF : Before::kOther;
    return to;
  }
  inLine_ = false;
  if (data[end] == kCtrlZ) {
    inputEnded_ = true;
    return end;
  }
  before_ = Before::kLineEnd;
  return end + 1;
}

std::size_t LineScanner::Take(ListTextSink& sink, char* data, std::size_t from, std::size_t to) {
  if (!inLine_) {
    if (before_ == Before::kLineEnd && from < to && data[from] == kLF) {
      ++from;  // it goes with the line end before it
      before_ = Before::kOther;
    }
    if (from == to) return to;
    inLine_ = true;
    decided_ = gavePending_ = false;
    chars_ = 0;
    tailSize_ = 0;
  }
  const std::size_t start = from;
  const bool lfBefore = before_ == Before::kLineLF;
  if (decided_) {
    return EndLine(data, LineEnd(data, start, to, lfBefore), to, data[to - 1] == kLF);
  }

  // The line's end in the piece (or `to`) and, while no NUL came, its first
  // marker, in one search.
  std::size_t end = to;
  std::size_t marker = to;
  bool nuls = false;
  for (std::size_t at = start;;) {
    const std::size_t event = FindAnyOrPair(data, at, to, kInLine);
    if (event == to) break;
    const char c = data[event];
    if (c == kCR || c == kCtrlZ) {
      if (c == kCtrlZ || EndsLine(data, event, start, lfBefore)) {
        end = event;
        break;
      }
    } else if (c == kNul) {
      // The end is found among the bytes as they are, then the text is
      // squeezed together and searched.
      nuls = true;
      end = LineEnd(data, event, to, false);  // a NUL is no LF
      break;
    } else if (MarkerAt(data, event, to)) {
      marker = event;
      end = LineEnd(data, event + kMarkerLength, to, false);  // the marker ends in a blank
      break;
    }
    at = event + 1;
  }
  const bool lastIsLF = end == to && data[to - 1] == kLF;
  std::size_t size = end - start;
  std::size_t markerAt = marker - start;  // in the text; `size` or more: none
  if (nuls) {
    size = SqueezeOutNuls(data + start, size);
    markerAt = FindMarker(data, start, start + size) - start;
  }

  // A marker that begins among the held characters and goes on here.
  if (tailSize_ > 0 && size > 0) {
    char joined[2 * kTailSize + kSearchSlack] = {};
    const std::size_t ahead = std::min(size, kTailSize);
    std::memcpy(joined, tail_, tailSize_);
    std::memcpy(joined + tailSize_, data + start, ahead);
    const std::size_t at = FindMarker(joined, 0, tailSize_ + ahead);
    if (at < tailSize_) {
      Decide(sink, tail_, at, chars_ - tailSize_, false);
      return EndLine(data, end, to, lastIsLF);
    }
  }
  if (markerAt < size) {
    Decide(sink, data + start, markerAt, chars_, true);
  } else if (end < to) {
    if (gavePending_) sink.Dropped();
  } else {
    Hold(sink, data + start, size);
  }
  return EndLine(data, end, to, lastIsLF);
}

}  // namespace grpaudit

/*
 * Decides, while a line is still arriving, whether its first marker makes it count. Begin resets
 * the state, Take runs once per piece, and End closes a line still undecided. Each Take looks
 * first for a marker that straddles the held tail and the new bytes, then for one within the new
 * bytes, so the earliest in the line decides. Text that can no longer be part of a marker goes out
 * as Pending, and a line that gave some ends in one Counted or Dropped.
 */
#include "logscan/streamed_line.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "logscan/block_search.h"

namespace grpaudit {

std::size_t SqueezeOutNuls(char* bytes, std::size_t size) {
  std::size_t out = 0;
  for (std::size_t at = 0; at < size;) {
    const std::size_t nul = FindEither(bytes, at, size, kNul, kNul);
    // Nothing moves until the first NUL has been passed; from then on source and destination may
    // overlap, hence memmove.
    if (out != at) std::memmove(bytes + out, bytes + at, nul - at);
    out += nul - at;
    at = FindNeither(bytes, nul, size, kNul, kNul);  // a run of NULs in one step
  }
  return out;
}

std::size_t FindMarker(const char* data, std::size_t from, std::size_t to) {
  for (std::size_t at = from;;) {
    const std::size_t event = FindEvent(data, at, to, false, kMarkerPair);
    if (event == to) return to;
    // The pair only makes a place likely, so the full text is compared, and only where it fits
    // before `to`.
    if (event + kNotExistMarker.size() <= to &&
        std::memcmp(data + event, kNotExistMarker.data(), kNotExistMarker.size()) == 0) {
      return event;
    }
    at = event + 1;
  }
}

void StreamedLine::Begin() {
  decided_ = false;
  chars_ = 0;
  tailSize_ = 0;
  gavePending_ = false;
}

void StreamedLine::Take(ReportSink& sink, char* bytes, std::size_t size, bool plain) {
  if (decided_) return;
  if (!plain) size = SqueezeOutNuls(bytes, size);
  if (size == 0) return;
  // chars_ already includes the held characters: with 100 taken and 20 held, the tail starts at
  // offset 80.
  const std::uint64_t tailOffset = chars_ - tailSize_;  // of tail_[0]
  // A marker that begins among the held characters and goes on here.
  if (tailSize_ > 0) {
    char joined[2 * kTailSize];
    // A marker starting at the last held character needs just kTailSize more, so further bytes
    // cannot matter here.
    const std::size_t ahead = std::min(size, kTailSize);
    std::memcpy(joined, tail_, tailSize_);
    std::memcpy(joined + tailSize_, bytes, ahead);
    const std::size_t at = std::string_view(joined, tailSize_ + ahead).find(kNotExistMarker);
    if (at < tailSize_) {
      decided_ = true;
      if (tailOffset + at >= kFirstMarkerOffset) {
        // Given from tail_ rather than joined, since tail_ has the kTextSlack bytes the sink may
        // read; at + 1 takes in the marker's leading blank.
        Give(sink, tail_, at + 1, tailOffset, true);
      } else if (gavePending_) {
        sink.Dropped();
      }
      return;
    }
  }
  const std::size_t marker = plain ? size : FindMarker(bytes, 0, size);
  if (marker < size) {
    decided_ = true;
    // A first marker that comes too early settles the line as not counting, even if another
    // follows. chars_ is still the offset of bytes[0] here.
    if (chars_ + marker >= kFirstMarkerOffset) {
      Give(sink, tail_, tailSize_, tailOffset, false);
      Give(sink, bytes, marker + 1, chars_, true);
    } else if (gavePending_) {
      sink.Dropped();
    }
    return;
  }
  chars_ += size;
  // Keep the last characters, where a marker may begin; give the rest.
  const std::size_t total = tailSize_ + size;
  if (total <= kTailSize) {
    std::memcpy(tail_ + tailSize_, bytes, size);
    tailSize_ = total;
    return;
  }
  // With 20 held and 5 new, 5 leave from the tail and none from the new bytes; with 100 new, all
  // 20 held and the first 80 new ones leave.
  const std::size_t leaving = total - kTailSize;
  const std::size_t fromTail = std::min(leaving, tailSize_);
  Give(sink, tail_, fromTail, tailOffset, false);
  Give(sink, bytes, leaving - fromTail, tailOffset + fromTail, false);
  if (size >= kTailSize) {
    std::memcpy(tail_, bytes + size - kTailSize, kTailSize);
  } else {
    // This overwrites the front of the tail, so it must come after the Give calls above.
    std::memmove(tail_, tail_ + fromTail, tailSize_ - fromTail);
    std::memcpy(tail_ + (tailSize_ - fromTail), bytes, size);
  }
  tailSize_ = kTailSize;
}

void StreamedLine::End(ReportSink& sink) {
  if (!decided_ && gavePending_) sink.Dropped();
  decided_ = true;
}

// Hands on the characters of `text` that belong to the list (those from the
// line's third on); `offset` is that of text[0] in the line.
void StreamedLine::Give(ReportSink& sink, const char* text, std::size_t size, std::uint64_t offset,
                        bool counted) {
  // A piece may lie across the boundary: if the list starts at offset 2, 5 characters from offset
  // 1 lose one and hand on 4.
  const std::uint64_t skip =
      offset < kListOffset ? std::min<std::uint64_t>(size, kListOffset - offset) : 0;
  const std::string_view list(text + skip, size - skip);
  if (counted) {
    // Counted is sent even when empty because it ends the line, while an empty Pending is withheld
    // and so calls for no Dropped later.
    sink.Counted(list);
  } else if (!list.empty()) {
    sink.Pending(list);
    gavePending_ = true;
  }
}

}  // namespace grpaudit

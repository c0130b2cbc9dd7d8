#include "logscan/log_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "dos/dos_error.h"
#include "failure/failure.h"
#include "logscan/block_search.h"

namespace grpaudit {
namespace {

constexpr std::size_t kNotFound = std::string_view::npos;
constexpr std::size_t kMarkerLength = kNotExistMarker.size();
constexpr std::size_t kTailSize = kMarkerLength - 1;
constexpr char kCtrlZ = 0x1A;
// Characters 1 and 2 of a line are never part of its list.
constexpr std::uint64_t kFirstListPosition = 3;
constexpr std::uint64_t kFirstMarkerPosition = 5;

[[noreturn]] void Fail(int error) { throw Failure::Platform(dos::FailureNumberForErrno(error)); }

}  // namespace

LogReader::LogReader(dos::Platform& platform, int fd, std::size_t blockSize, NameHash hash)
    : blocks_(OpenLogBlocks(platform, fd, blockSize, std::move(hash))) {}

void LogReader::Read(ReportSink& sink) {
  try {
    ReadLines(sink);
  } catch (...) {
    blocks_.reset();
    throw;
  }
  blocks_.reset();
}

void LogReader::ReadLines(ReportSink& sink) {
  for (;;) {
    if (pos_ == end_ && !Refill()) break;
    if (takeLF_) {
      takeLF_ = false;
      if (block_[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    if ((!lineOpen_ || decided_) && PassOverLines(sink)) continue;
    if (!lineOpen_) OpenLine();
    if (decided_) {
      PassRestOfLine();
    } else {
      ExamineLine(sink);
    }
  }
  if (lineOpen_) EndLine(sink);  // a last line without a CR
}

bool LogReader::Refill() {
  if (inputEnded_ || !blocks_) return false;
  std::size_t got = 0;
  if (int error = blocks_->Next(block_, got, cuts_)) Fail(error);
  nextCut_ = 0;
  pos_ = 0;
  end_ = got;
  lineStart_ = 0;
  if (got == 0) inputEnded_ = true;
  return got > 0;
}

// Passes over the lines before the block's next NUL, Ctrl-Z or place where
// the marker may begin (all of them when there is none) in one step: they
// cannot count. When that place holds the marker and a line surely begins
// after the last CR before it, that line is taken at once. True when it
// moved on.
bool LogReader::PassOverLines(ReportSink& sink) {
  const char* data = block_;
  const std::size_t event = FindEvent(data, pos_, end_, false, kMarkerPair);
  if (event + kMarkerLength <= end_ &&
      std::memcmp(data + event, kNotExistMarker.data(), kMarkerLength) == 0) {
    std::size_t start = kNotFound;
    // A cut knows the last CR before its marker, which the search back
    // would find.
    const CutLine* cut = CutAt(event);
    std::size_t cr = event;
    if (cut != nullptr) {
      const std::size_t lastCr = data[cut->start - 1] == '\r' ? cut->start - 1 : cut->start - 2;
      if (lastCr >= pos_) cr = lastCr;
    } else {
      cr = FindLast(data, pos_, event, '\r');
    }
    if (cr == event) {
      if (!lineOpen_) start = pos_;  // the line begins here and has no CR before its marker
    } else if (cr > pos_ && data[cr - 1] != '\n') {
      start = cr + 1;
      if (data[start] == '\n') ++start;  // the LF that goes with the CR
    }
    if (start != kNotFound) {
      pos_ = start;
      OpenLine();
      if (cut != nullptr && cut->start == start) {
        // The same bytes the cut was made of: the list from the third
        // character to the marker's blank.
        chars_ = event + 1 - start;
        sink.CountedCut(std::string_view(data + start + 2, event - 1 - start), data,
                        std::span<const CutName>(cuts_->names).subspan(cut->first, cut->count));
      } else {
        TakeRun(sink, data + start, event + 1 - start, true);
      }
      decided_ = true;
      lastWasLineLF_ = false;  // the marker ends in a blank
      pos_ = event + kMarkerLength;
      return true;
    }
  }
  const std::size_t cr = LastSureLineEnd(pos_, event);
  if (cr == kNotFound) return false;
  lineOpen_ = false;
  takeLF_ = true;
  pos_ = cr + 1;
  return true;
}

// The cut of the line whose first marker is at `marker` of the block, if
// there is one. Asked in the order of the block.
const CutLine* LogReader::CutAt(std::size_t marker) {
  if (cuts_ == nullptr) return nullptr;
  const std::vector<CutLine>& lines = cuts_->lines;
  while (nextCut_ < lines.size() && lines[nextCut_].marker < marker) ++nextCut_;
  if (nextCut_ < lines.size() && lines[nextCut_].marker == marker) return &lines[nextCut_];
  return nullptr;
}

// The last CR in (from, to) of the block that surely ends a line: one whose
// byte before is not an LF. A CR right after an LF may or may not end its
// line; passing over it only leaves more to the line-by-line reading.
std::size_t LogReader::LastSureLineEnd(std::size_t from, std::size_t to) const {
  const char* data = block_;
  while (to > from + 1) {
    const std::size_t cr = FindLast(data, from + 1, to, '\r');
    if (cr == to) return kNotFound;
    if (data[cr - 1] != '\n') return cr;
    to = cr;
  }
  return kNotFound;
}

// Whether the CR at `cr` comes right after an LF of the line in hand, and so
// is a character of it.
bool LogReader::AfterLineLF(std::size_t cr) const {
  return cr > lineStart_ ? block_[cr - 1] == '\n' : lastWasLineLF_;
}

void LogReader::OpenLine() {
  lineOpen_ = true;
  decided_ = false;
  lineStart_ = pos_;
  lastWasLineLF_ = false;
  chars_ = 0;
  tailSize_ = 0;
  gavePending_ = false;
}

void LogReader::EndLine(ReportSink& sink) {
  if (!decided_ && gavePending_) sink.Dropped();
  lineOpen_ = false;
}

// Reads on in a line whose first marker is not known yet, up to its end, its
// next NUL or the end of the block.
void LogReader::ExamineLine(ReportSink& sink) {
  const char* data = block_;
  const std::size_t runStart = pos_;  // NULs end a run of the line's text
  for (std::size_t at = pos_;;) {
    const std::size_t event = FindEvent(data, at, end_, true, kMarkerPair);
    if (event == end_) {
      decided_ = TakeRun(sink, data + runStart, end_ - runStart, false);
      lastWasLineLF_ = data[end_ - 1] == '\n';
      pos_ = end_;
      return;
    }
    const char c = data[event];
    if (c == '\r') {
      if (AfterLineLF(event)) {
        at = event + 1;
        continue;
      }
      decided_ = TakeRun(sink, data + runStart, event - runStart, false);
      EndLine(sink);
      takeLF_ = true;
      pos_ = event + 1;
      return;
    }
    if (c == '\0') {
      decided_ = TakeRun(sink, data + runStart, event - runStart, false);
      pos_ = decided_ ? event : FindNeither(data, event, end_, '\0', '\0');
      if (pos_ == end_) lastWasLineLF_ = false;
      return;
    }
    if (c == kCtrlZ) {
      decided_ = TakeRun(sink, data + runStart, event - runStart, false);
      end_ = pos_ = event;
      inputEnded_ = true;
      return;
    }
    if (event + kMarkerLength <= end_ &&
        std::memcmp(data + event, kNotExistMarker.data(), kMarkerLength) == 0) {
      TakeRun(sink, data + runStart, event + 1 - runStart, true);
      decided_ = true;
      lastWasLineLF_ = false;  // the marker ends in a blank
      pos_ = event + kMarkerLength;
      return;
    }
    at = event + 1;  // the pair matched, but not the marker
  }
}

// Passes over the rest of a line whose first marker is known, up to its end
// or the end of the block.
void LogReader::PassRestOfLine() {
  const char* data = block_;
  for (std::size_t at = pos_;;) {
    const std::size_t stop = FindEither(data, at, end_, '\r', kCtrlZ);
    if (stop == end_) {
      lastWasLineLF_ = data[end_ - 1] == '\n';
      pos_ = end_;
      return;
    }
    if (data[stop] == kCtrlZ) {
      end_ = pos_ = stop;
      inputEnded_ = true;
      return;
    }
    if (AfterLineLF(stop)) {
      at = stop + 1;
      continue;
    }
    lineOpen_ = false;
    takeLF_ = true;
    pos_ = stop + 1;
    return;
  }
}

// Takes the next `size` characters of the line in hand; with `endsInMarker`
// the last of them is the leading blank of a marker. True when the line's
// first marker is now known: one that began among the held characters and
// goes on in this run, or the one at its end.
bool LogReader::TakeRun(ReportSink& sink, const char* run, std::size_t size, bool endsInMarker) {
  if (size == 0) return false;
  const std::uint64_t tailPosition = chars_ - tailSize_ + 1;  // of tail_[0]
  if (tailSize_ > 0) {
    char joined[2 * kTailSize];
    const std::size_t ahead = std::min(size, kTailSize);
    std::memcpy(joined, tail_, tailSize_);
    std::memcpy(joined + tailSize_, run, ahead);
    const std::size_t at = std::string_view(joined, tailSize_ + ahead).find(kNotExistMarker);
    if (at < tailSize_) {
      const std::uint64_t p = tailPosition + at;
      if (p >= kFirstMarkerPosition) {
        Give(sink, tail_, at + 1, tailPosition, true);
      } else if (gavePending_) {
        sink.Dropped();
      }
      return true;
    }
  }
  chars_ += size;
  if (endsInMarker) {
    const std::uint64_t p = chars_;
    if (p >= kFirstMarkerPosition) {
      Give(sink, tail_, tailSize_, tailPosition, false);
      Give(sink, run, size, chars_ - size + 1, true);
    } else if (gavePending_) {
      sink.Dropped();
    }
    return true;
  }
  // Keep the last characters, where a marker may begin; give the rest.
  const std::size_t total = tailSize_ + size;
  if (total <= kTailSize) {
    std::memcpy(tail_ + tailSize_, run, size);
    tailSize_ = total;
    return false;
  }
  const std::size_t leaving = total - kTailSize;
  const std::size_t fromTail = std::min(leaving, tailSize_);
  Give(sink, tail_, fromTail, tailPosition, false);
  Give(sink, run, leaving - fromTail, tailPosition + fromTail, false);
  if (size >= kTailSize) {
    std::memcpy(tail_, run + size - kTailSize, kTailSize);
  } else {
    std::memmove(tail_, tail_ + fromTail, tailSize_ - fromTail);
    std::memcpy(tail_ + (tailSize_ - fromTail), run, size);
  }
  tailSize_ = kTailSize;
  return false;
}

// Hands on the characters of `text` that belong to the list (those from the
// line's third on); `position` is that of text[0].
void LogReader::Give(ReportSink& sink, const char* text, std::size_t size, std::uint64_t position,
                     bool counted) {
  const std::uint64_t skip = position < kFirstListPosition
                                 ? std::min<std::uint64_t>(size, kFirstListPosition - position)
                                 : 0;
  const std::string_view list(text + skip, size - skip);
  if (counted) {
    sink.Counted(list);
  } else if (!list.empty()) {
    sink.Pending(list);
    gavePending_ = true;
  }
}

}  // namespace grpaudit

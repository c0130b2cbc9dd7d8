#include "logscan/log_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dos/dos_error.h"
#include "failure/failure.h"
#include "logscan/block_search.h"
#include "logscan/line_rules.h"

namespace grpaudit {
namespace {

constexpr std::size_t kMarkerLength = kNotExistMarker.size();

std::uint64_t Word(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Three words, the last two overlapping, instead of a call of memcmp: it
// runs once per counting line.
bool MarkerAt(const char* data, std::size_t at, std::size_t limit) {
  static_assert(kMarkerLength > 16 && kMarkerLength <= 24);
  const char* p = data + at;
  const char* m = kNotExistMarker.data();
  return at + kMarkerLength <= limit &&
         ((Word(p) ^ Word(m)) | (Word(p + 8) ^ Word(m + 8)) |
          (Word(p + kMarkerLength - 8) ^ Word(m + kMarkerLength - 8))) == 0;
}

}  // namespace

LogReader::LogReader(dos::Platform& platform, int fd, std::size_t readSize, std::size_t longLine)
    : platform_(platform),
      fd_(fd),
      readSize_(std::max<std::size_t>(readSize, 1)),
      longLine_(std::max<std::size_t>(longLine, 1)),
      buffer_(std::make_unique_for_overwrite<char[]>(longLine_ + readSize_ + kSearchSlack)) {}

void LogReader::Read(ReportSink& sink, const BetweenReads& betweenReads) {
  while (!inputEnded_) {
    if (betweenReads) WaitAsAllowed(betweenReads);
    // The unfinished line to the front.
    if (lineStart_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + lineStart_, end_ - lineStart_);
      end_ -= lineStart_;
      lineStart_ = 0;
    }
    const std::size_t from = end_;
    if (!ReadMore()) break;
    if (streaming_ && !ContinueLongLine(sink)) continue;
    ExamineNewBytes(sink, std::max(from, lineStart_));
  }
  if (streaming_) {
    streaming_ = false;
    streamed_.End(sink);
  } else {
    ExamineLines(sink, end_, true);  // the last line needs no CR
  }
}

// Waits for input only as long as `betweenReads` allows, so that what it
// has to show is shown in time however slowly the log comes.
void LogReader::WaitAsAllowed(const BetweenReads& betweenReads) {
  for (;;) {
    const double seconds = betweenReads();
    if (seconds <= 0) return;
    bool ready = true;
    if (platform_.WaitForInput(fd_, seconds, ready) != 0 || ready) return;
  }
}

// One read after the bytes in hand; false at the end of the log.
bool LogReader::ReadMore() {
  std::size_t got = 0;
  if (int error = platform_.Read(fd_, buffer_.get() + end_, readSize_, got)) {
    throw Failure::Platform(dos::FailureNumberForErrno(error));
  }
  end_ += got;
  return got > 0;
}

// The bytes from `from` on came with the last read: the whole lines up to
// the last sure line end among them are examined, and a line that has grown
// too long to hold goes on streamed.
void LogReader::ExamineNewBytes(ReportSink& sink, std::size_t from) {
  const char* data = buffer_.get();
  const bool lfBefore = from > lineStart_ && data[from - 1] == kLF;
  const std::size_t cr = LastSureLineEnd(data, from, end_, lfBefore);
  if (cr != end_) ExamineLines(sink, cr + 1, false);
  if (!inputEnded_ && end_ - lineStart_ > longLine_) StartLongLine(sink);
}

// Examines the lines in [lineStart_, limit): `limit` follows a line end, or
// with `last` it is the end of the log.
void LogReader::ExamineLines(ReportSink& sink, std::size_t limit, bool last) {
  const char* data = buffer_.get();
  std::size_t at = lineStart_;
  bool takeLF = takeLF_;
  while (at < limit && !inputEnded_) {
    // The lines before the next NUL, Ctrl-Z or place where the marker may
    // begin cannot count: passed over in one step.
    const std::size_t event = FindEvent(data, at, limit, false, kMarkerPair);
    if (event == limit) {
      at = limit;
      takeLF = !last;
      break;
    }
    const std::size_t cr = LastSureLineEnd(data, at, event, false);
    if (cr != event) {
      at = cr + 1;
      takeLF = true;
    }
    at = SkipEmptyLines(at, limit, takeLF);
    if (at == limit) break;
    at = ExamineLine(sink, at, limit);
    takeLF = true;
  }
  lineStart_ = inputEnded_ ? end_ : at;
  takeLF_ = takeLF;
}

// Passes over the empty lines at `at`: where an LF goes with the CR before
// it when `takeLF`. Gives where the next line's first character is, or
// `limit`; `takeLF` then tells of the byte before that.
std::size_t LogReader::SkipEmptyLines(std::size_t at, std::size_t limit, bool& takeLF) const {
  const char* data = buffer_.get();
  while (at < limit) {
    if (takeLF && data[at] == kLF) {
      takeLF = false;
    } else if (data[at] == kCR) {
      // Nothing of the line stands before it: it ends an empty line.
      takeLF = true;
    } else {
      break;
    }
    ++at;
  }
  return at;
}

// Examines the line whose first byte is at `start` (no line end): up to its
// end before `limit`, or to `limit`, the end of the log. Gives where the
// next line begins.
std::size_t LogReader::ExamineLine(ReportSink& sink, std::size_t start, std::size_t limit) {
  const char* data = buffer_.get();
  for (std::size_t at = start;;) {
    const std::size_t event = FindEvent(data, at, limit, true, kMarkerPair);
    if (event == limit) return limit;
    switch (data[event]) {
      case kCR:
        if (event > start && data[event - 1] == kLF) break;  // a character of the line
        return event + 1;
      case kCtrlZ:
        return AfterLineEnd(event, limit);
      case kNul:
        return ExamineLineWithNuls(sink, start, event, limit);
      default:
        if (MarkerAt(data, event, limit)) {
          if (event - start >= kFirstMarkerOffset) {
            sink.Counted(
                std::string_view(data + start + kListOffset, event + 1 - start - kListOffset));
          }
          return PassRestOfLine(event + kMarkerLength, limit);
        }
    }
    at = event + 1;
  }
}

// The line at `start` holds a NUL at `nul`, before any marker: its end is
// found among the bytes as they are, then its text is squeezed together
// where it lies and searched.
std::size_t LogReader::ExamineLineWithNuls(ReportSink& sink, std::size_t start, std::size_t nul,
                                           std::size_t limit) {
  char* data = buffer_.get();
  // A NUL is no CR, so what stands before it does not matter.
  const std::size_t end = NextLineEnd(data, nul, limit, false);
  const std::size_t size = SqueezeOutNuls(data + start, end - start);
  const std::size_t marker = FindMarker(data + start, 0, size);
  if (marker < size && marker >= kFirstMarkerOffset) {
    sink.Counted(std::string_view(data + start + kListOffset, marker + 1 - kListOffset));
  }
  return AfterLineEnd(end, limit);
}

// Passes over the rest of a line whose first marker is known.
std::size_t LogReader::PassRestOfLine(std::size_t from, std::size_t limit) {
  // The marker ends in a blank, so no LF stands before `from`.
  return AfterLineEnd(NextLineEnd(buffer_.get(), from, limit, false), limit);
}

// Where the next line begins after a line that ends at `end`: a CR, a Ctrl-Z
// (which ends the log) or `limit`.
std::size_t LogReader::AfterLineEnd(std::size_t end, std::size_t limit) {
  if (end == limit) return limit;
  if (buffer_[end] == kCtrlZ) {
    inputEnded_ = true;
    end_ = end;
    return end;
  }
  return end + 1;
}

// The line in hand has grown past the cap with no end in sight: what there is
// of it streams, and so will the rest.
void LogReader::StartLongLine(ReportSink& sink) {
  bool takeLF = takeLF_;
  const std::size_t start = SkipEmptyLines(lineStart_, end_, takeLF);
  lineStart_ = end_;
  takeLF_ = takeLF;
  if (start == end_) return;
  streamed_.Begin();
  // No line end lies before end_, but a Ctrl-Z may.
  const std::size_t end = NextLineEnd(buffer_.get(), start, end_, false);
  lastWasLF_ = buffer_[end_ - 1] == kLF;
  streamed_.Take(sink, buffer_.get() + start, end - start);
  if (end < end_) {
    streamed_.End(sink);
    AfterLineEnd(end, end_);
    lineStart_ = end_;
    return;
  }
  streaming_ = true;
}

// More of a streamed line came, at the front of the buffer. True when the line
// ended in it: the bytes after its end are to be examined.
bool LogReader::ContinueLongLine(ReportSink& sink) {
  char* data = buffer_.get();
  // Mostly the line goes on with nothing to look at: one search tells.
  if (FindEvent(data, 0, end_, true, kMarkerPair) == end_) {
    lastWasLF_ = data[end_ - 1] == kLF;
    streamed_.Take(sink, data, end_, true);
    lineStart_ = end_;
    return false;
  }
  const std::size_t end = NextLineEnd(data, 0, end_, lastWasLF_);
  if (end == end_) {
    lastWasLF_ = data[end_ - 1] == kLF;
    streamed_.Take(sink, data, end_);
    lineStart_ = end_;
    return false;
  }
  streamed_.Take(sink, data, end);
  streamed_.End(sink);
  streaming_ = false;
  takeLF_ = true;
  lineStart_ = AfterLineEnd(end, end_);
  return true;
}

}  // namespace grpaudit

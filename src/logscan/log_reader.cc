#include "logscan/log_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dos/dos_error.h"
#include "failure/failure.h"
#include "logscan/block_search.h"
#include "logscan/line_rules.h"

namespace grpaudit {
namespace {

// Where reads land. On some processors (an AMD EPYC among them) the kernel
// copies into a destination 16 bytes past a page boundary several times
// slower than into one on it.
constexpr std::size_t kAlign = 4096;

std::size_t RoundUp(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

}  // namespace

LogReader::LogReader(platform::Platform& platform, int fd, std::size_t readSize,
                     std::size_t longLine)
    : platform_(platform),
      fd_(fd),
      alwaysReady_(platform.AlwaysReady(fd)),
      readSize_(std::max<std::size_t>(readSize, 1)),
      longLine_(std::max<std::size_t>(longLine, 1)),
      storage_(std::make_unique_for_overwrite<char[]>(kAlign + RoundUp(longLine_) + readSize_ +
                                                      kSearchSlack)) {
  const auto at = reinterpret_cast<std::uintptr_t>(storage_.get());
  data_ = storage_.get() + (RoundUp(at) - at);
}

void LogReader::Read(ListTextSink& sink, const BetweenReads& betweenReads) {
  while (!scanner_.InputEnded()) {
    if (betweenReads) WaitAsAllowed(betweenReads);
    // The unfinished line goes where it ends on a page boundary, where the
    // read then lands.
    const std::size_t held = end_ - lineStart_;
    const std::size_t target = RoundUp(held);
    if (lineStart_ != target - held) std::memmove(data_ + target - held, data_ + lineStart_, held);
    lineStart_ = target - held;
    end_ = target;
    if (!ReadMore()) break;
    Examine(sink, target);
  }
  // The last line needs no line end.
  if (!scanner_.InputEnded() && !scanner_.InLine()) ExamineLines(sink, end_);
  scanner_.End(sink);
}

// Waits for input only as long as `betweenReads` allows, so that what it
// has to show is shown in time however slowly the log comes.
void LogReader::WaitAsAllowed(const BetweenReads& betweenReads) {
  for (;;) {
    const double seconds = betweenReads();
    if (seconds <= 0 || alwaysReady_) return;
    bool ready = true;
    if (platform_.WaitForInput(fd_, seconds, ready) != 0 || ready) return;
  }
}

// One read after the bytes in hand; false at the end of the log.
bool LogReader::ReadMore() {
  std::size_t got = 0;
  if (int error = platform_.Read(fd_, data_ + end_, readSize_, got)) {
    throw Failure::Platform(dos::FailureNumberForErrno(error));
  }
  end_ += got;
  return got > 0;
}

// The bytes from `from` on came with the last read: a line too long to hold
// goes on with them, then the whole lines up to the last sure line end are
// examined, and a line that has grown too long to hold goes to the scanner
// as it is.
void LogReader::Examine(ListTextSink& sink, std::size_t from) {
  if (scanner_.InLine()) {
    lineStart_ = scanner_.Take(sink, data_, lineStart_, end_);
    if (scanner_.InLine() || scanner_.InputEnded()) {
      lineStart_ = end_;
      return;
    }
    from = lineStart_;
  }
  const std::size_t cr = LastSureLineEnd(data_, lineStart_, from, end_);
  if (cr != end_) ExamineLines(sink, cr + 1);
  while (!scanner_.InputEnded() && end_ - lineStart_ > longLine_) {
    lineStart_ = scanner_.Take(sink, data_, lineStart_, end_);
  }
  if (scanner_.InputEnded()) lineStart_ = end_;
}

// Examines the lines in [lineStart_, limit): `limit` follows a line end, or
// it is the end of the log.
void LogReader::ExamineLines(ListTextSink& sink, std::size_t limit) {
  std::size_t at = lineStart_;
  while (at < limit && !scanner_.InputEnded()) {
    // The lines before the next NUL, Ctrl-Z or place where the marker may
    // begin cannot count: passed over in one step.
    const std::size_t event = FindAnyOrPair(data_, at, limit, kMayCount);
    const std::size_t cr = LastSureLineEnd(data_, at, at, event);
    if (cr != event) {
      at = cr + 1;
      scanner_.AfterLineEnd();
    }
    if (event == limit) {
      at = limit;
      break;
    }
    at = scanner_.Take(sink, data_, at, limit);
  }
  lineStart_ = scanner_.InputEnded() ? end_ : at;
}

}  // namespace grpaudit

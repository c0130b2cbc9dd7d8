#pragma once
// Finds the lines of a wcGATE log that report missing newsgroups.
//
// The log is read once, the same way for a file, a pipe, a terminal and a
// device, on the caller's thread; it is never read again, and nothing is
// written. The reader keeps a buffer: it reads into it, finds the last CR in
// it that surely ends a line (LastSureLineEnd), hands the whole lines before
// that to the line scanner (line_scanner.h) where they lie, and keeps the
// unfinished line for the next read. One search finds the NULs, a Ctrl-Z and
// the places where the marker may begin (line_rules.h); the lines before
// such a place cannot count and are passed over in one step. A line longer
// than the cap goes to the scanner piece by piece, so memory is the buffer,
// whatever the lines are.

#include <cstddef>
#include <functional>
#include <memory>

#include "logscan/line_scanner.h"
#include "logscan/list_text_sink.h"
#include "platform/platform.h"

namespace grpaudit {

class LogReader {
 public:
  // Measured with every read landing on a page boundary (bench.py, AMD
  // EPYC): 128 KiB a read costs a little less than 64 KiB on 200 MB and the
  // same on 1 and 5 MB, where 256 KiB costs a little more (docs/scan.md).
  static constexpr std::size_t kReadSize = 128 * 1024;
  // A line longer than this goes to the scanner in pieces instead of whole.
  static constexpr std::size_t kLongLine = 1024 * 1024;

  // Reads `fd` through `platform`, `readSize` bytes at most a read (1 or
  // more), holding lines of up to `longLine` bytes whole (1 or more).
  LogReader(platform::Platform& platform, int fd, std::size_t readSize = kReadSize,
            std::size_t longLine = kLongLine);
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // Called after every read that returned, before the next: gives how many
  // seconds the reader may wait for input before it calls again (0 or less:
  // as long as the input takes).
  using BetweenReads = std::function<double()>;

  // Reads the log to its end and hands what may count to `sink`, in order.
  // A failing read throws a platform Failure.
  void Read(ListTextSink& sink, const BetweenReads& betweenReads = {});

 private:
  void WaitAsAllowed(const BetweenReads& betweenReads);
  bool ReadMore();
  void Examine(ListTextSink& sink, std::size_t from);
  void ExamineLines(ListTextSink& sink, std::size_t limit);

  platform::Platform& platform_;
  int fd_;
  // A file on a disk: the time between reads goes to betweenReads alone,
  // without a wait (a poll a read) that could only return at once.
  bool alwaysReady_;
  std::size_t readSize_;
  std::size_t longLine_;
  // The line held over, then room for a read, then room for the searches;
  // data_ is page-aligned within storage_. Not cleared: a short log touches
  // only the pages it fills.
  std::unique_ptr<char[]> storage_;
  char* data_;

  // Bytes [lineStart_, end_) of data_ are still to be examined: the line in
  // hand begins at lineStart_, unless the scanner has begun it (InLine).
  std::size_t lineStart_ = 0;
  std::size_t end_ = 0;
  LineScanner scanner_;
};

}  // namespace grpaudit

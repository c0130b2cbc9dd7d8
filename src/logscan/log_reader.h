#pragma once
// Finds the lines of a wcGATE log that report missing newsgroups, by the
// rules of line_rules.h.
//
// The log is read once, the same way for a file, a pipe, a terminal and a
// device, on the caller's thread; it is never read again, and nothing is
// written. The reader keeps a buffer: it reads into it, finds the last CR in
// it that surely ends a line, examines the whole lines before that where
// they lie, and moves the unfinished line to the front before the next read.
// One search finds the NULs, a Ctrl-Z and the places where the marker may
// begin (marker pair of line_rules.h); the lines before such a place cannot
// count and are passed over in one step, and so is the rest of a line once
// its first marker is known. Only a line longer than the cap streams
// (streamed_line.h), so memory is the buffer, whatever the lines are.

#include <cstddef>
#include <functional>
#include <memory>

#include "logscan/report_sink.h"
#include "logscan/streamed_line.h"
#include "platform/platform.h"

namespace grpaudit {

class LogReader {
 public:
  // Measured: larger reads are slower, as the bytes no longer stay in the
  // CPU's cache between the kernel's copy and the scan.
  static constexpr std::size_t kReadSize = 64 * 1024;
  // A line longer than this streams instead of being held whole.
  static constexpr std::size_t kLongLine = 1024 * 1024;

  // Reads `fd` through `platform`, `readSize` bytes at most a read (1 or
  // more), holding lines of up to `longLine` bytes whole (1 or more).
  LogReader(dos::Platform& platform, int fd, std::size_t readSize = kReadSize,
            std::size_t longLine = kLongLine);
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // Called after every read that returned, before the next: gives how many
  // seconds the reader may wait for input before it calls again (0 or less:
  // as long as the input takes).
  using BetweenReads = std::function<double()>;

  // Reads the log to its end and hands what may count to `sink`, in order.
  // A failing read throws a platform Failure.
  void Read(ReportSink& sink, const BetweenReads& betweenReads = {});

 private:
  void WaitAsAllowed(const BetweenReads& betweenReads);
  bool ReadMore();
  void ExamineNewBytes(ReportSink& sink, std::size_t from);
  void ExamineLines(ReportSink& sink, std::size_t limit, bool last);
  std::size_t ExamineLine(ReportSink& sink, std::size_t start, std::size_t limit);
  std::size_t ExamineLineWithNuls(ReportSink& sink, std::size_t start, std::size_t nul,
                                  std::size_t limit);
  std::size_t PassRestOfLine(std::size_t from, std::size_t limit);
  std::size_t AfterLineEnd(std::size_t end, std::size_t limit);
  std::size_t SkipEmptyLines(std::size_t at, std::size_t limit, bool& takeLF) const;
  void StartLongLine(ReportSink& sink);
  bool ContinueLongLine(ReportSink& sink);

  dos::Platform& platform_;
  int fd_;
  std::size_t readSize_;
  std::size_t longLine_;
  // longLine_ + readSize_ bytes, and room for the searches. Not cleared: a
  // short log touches only the pages it fills.
  std::unique_ptr<char[]> buffer_;

  // Bytes [lineStart_, end_) of the buffer are still to be examined; the
  // line in hand begins at lineStart_, where an LF goes with the CR before
  // it when takeLF_.
  std::size_t lineStart_ = 0;
  std::size_t end_ = 0;
  bool takeLF_ = false;
  bool inputEnded_ = false;  // end of file or Ctrl-Z reached

  // A line too long to hold, while it streams.
  bool streaming_ = false;
  bool lastWasLF_ = false;  // the line's last byte so far is an LF
  StreamedLine streamed_;
};

}  // namespace grpaudit

#pragma once
// Finds the lines of a wcGATE log that report missing newsgroups.
//
// Line rules: a CR ends a line, and an LF right after that CR goes with it.
// Any other LF is a character of the line, and so is a CR right after such an
// LF (the next CR ends the line). NULs are not part of a line's text. The
// input ends at the first Ctrl-Z or at the end of the file; a last line
// without a CR still counts. "Right after" means the next byte of the file, a
// NUL included.
//
// The file is read once, in blocks (log_blocks.h: a file on a disk from its
// start, by threads that drop the lines that surely cannot count, anything
// else from its current position on); it is never read again, and nothing
// is written. One search per block finds the
// NULs, a Ctrl-Z and the places where the marker may begin: its '(' and, ten
// bytes on, its 'x', a pair that no byte value repeated can give and that
// ordinary text seldom holds. Lines before the next such place cannot count
// and are passed over in one step, and so is the rest of a line once its
// first marker is known. The text of a line that may still count streams to
// the sink as it comes, 20 characters behind the reading (a marker may yet
// begin among them), so memory is the block and those 20 characters,
// however long a line is.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "logscan/log_blocks.h"
#include "logscan/marker.h"
#include "platform/platform.h"

namespace grpaudit {

// Where the reader hands the list text of the lines that may count: their
// characters from the third on, without NULs. A line that counts ends in
// Counted, whose text ends with the marker's leading blank; a line that gave
// Pending text and does not count ends in Dropped.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  // More text of the line in hand, which may still count.
  virtual void Pending(std::string_view text) = 0;
  // The line in hand counts; `text` is the rest of its list text.
  virtual void Counted(std::string_view text) = 0;
  // The line in hand does not count: what Pending gave of it is not a list.
  virtual void Dropped() = 0;
  // The line in hand counts, and no Pending text came before: `text` is its
  // whole list text, cut ahead into `names` (where each lies in `block`,
  // and its hash). By default the same as Counted(text).
  virtual void CountedCut(std::string_view text, const char* block,
                          std::span<const CutName> names) {
    (void)block;
    (void)names;
    Counted(text);
  }
};

class LogReader {
 public:
  // Measured: larger blocks are slower, as they no longer stay in the CPU's
  // cache between the kernel's copy and the scan.
  static constexpr std::size_t kDefaultBlockSize = 64 * 1024;

  // With `hash`, the collection's, lines of a file on a disk come cut
  // (CountedCut).
  LogReader(dos::Platform& platform, int fd, std::size_t blockSize = kDefaultBlockSize,
            NameHash hash = {});
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // Reads the log to its end and hands what may count to `sink`, in order.
  // A failing read throws a platform Failure. Once it returns or throws,
  // nothing reads the log any more: the caller may close it.
  void Read(ReportSink& sink);

 private:
  void ReadLines(ReportSink& sink);
  bool Refill();
  const CutLine* CutAt(std::size_t marker);
  bool PassOverLines(ReportSink& sink);
  std::size_t LastSureLineEnd(std::size_t from, std::size_t to) const;
  bool AfterLineLF(std::size_t cr) const;
  void OpenLine();
  void EndLine(ReportSink& sink);
  void ExamineLine(ReportSink& sink);
  void PassRestOfLine();
  bool TakeRun(ReportSink& sink, const char* run, std::size_t size, bool endsInMarker);
  void Give(ReportSink& sink, const char* text, std::size_t size, std::uint64_t position,
            bool counted);

  std::unique_ptr<LogBlocks> blocks_;

  // The block in hand: bytes [pos_, end_) are still to be looked at.
  char* block_ = nullptr;
  const LineCuts* cuts_ = nullptr;  // its lines cut ahead, or null
  std::size_t nextCut_ = 0;         // the first that may lie ahead
  std::size_t pos_ = 0, end_ = 0;
  bool inputEnded_ = false;  // end of file or Ctrl-Z reached

  // The line in hand.
  bool lineOpen_ = false;
  bool takeLF_ = false;                         // the last byte was a line-ending CR
  std::size_t lineStart_ = 0;                   // where the line's bytes begin in this block
  bool lastWasLineLF_ = false;                  // the previous block ended with an LF of this line
  bool decided_ = false;                        // the first marker was found: pass over the rest
  std::uint64_t chars_ = 0;                     // the line's characters so far, NULs not counted
  char tail_[kNotExistMarker.size() - 1] = {};  // its last characters, not given yet
  std::size_t tailSize_ = 0;
  bool gavePending_ = false;
};

}  // namespace grpaudit

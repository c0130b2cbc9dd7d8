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
// The file is taken in blocks. A line's text is held, without its NULs, only
// until the first occurrence of the marker is known; the rest of the line is
// passed over unread. A line that grows beyond the hold limit without the
// marker keeps only its last 20 characters (a marker may begin there), and if
// the marker turns up later the text before it is read again from the file.
// A file that cannot seek (a pipe) cannot be read again: there the text let
// go is first written to a nameless temporary file, which stands in for the
// log when the text is read again. So memory is bounded by the block, the
// hold limit and the kept text itself; the temporary file grows with the
// longest line that passes the hold limit without a marker.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/platform.h"

namespace grpaudit {

// The text with which wcGATE reports the names before it as missing.
inline constexpr std::string_view kNotExistMarker = " do(es) not exist in ";

class LogReader {
 public:
  // Measured: larger blocks are slower, as they no longer stay in the CPU's
  // cache between the kernel's copy and the scan.
  static constexpr std::size_t kDefaultBlockSize = 64 * 1024;
  static constexpr std::size_t kDefaultHoldLimit = 1024 * 1024;

  // Reads from the open file `fd` from its current position (its start).
  LogReader(dos::Platform& platform, int fd, std::size_t blockSize = kDefaultBlockSize,
            std::size_t holdLimit = kDefaultHoldLimit);
  ~LogReader();
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // Moves on to the next line whose first marker begins at position 5 or later
  // (positions counted from 1) and leaves its characters 3 to p in `listText`,
  // p being the marker's position; so the text ends with the marker's leading
  // blank. False at the end of the input. A failing read, or a failure to
  // make or write the temporary file, throws a platform Failure.
  bool NextReport(std::string& listText);

 private:
  bool Refill();
  void OpenLine();
  bool SkipLinesWithoutMarker();
  std::size_t LastSureLineEnd(std::size_t from, std::size_t to) const;
  std::size_t FindLineEnd(std::size_t from);
  std::size_t FindMarkerInBlock(std::size_t from, std::size_t to);
  bool Examine(std::size_t from, std::size_t to, std::string& listText);
  bool Decide(std::size_t position, const char* text, std::string& listText);
  void LetGoOfFront();
  void ReadAgain(std::size_t position, std::string& listText);
  void ReadBack(int fd, std::size_t count, std::string& listText);
  void SeekTo(int fd, std::int64_t offset);

  dos::Platform& platform_;
  int fd_;
  std::size_t holdLimit_;
  bool seekable_;
  int spillFd_ = -1;  // the temporary file of a pipe's let-go text; -1: none yet

  // The block in hand: bytes [pos_, end_) are still to be looked at.
  std::vector<char> block_;
  std::size_t pos_ = 0, end_ = 0;
  std::int64_t blockOffset_ = 0;  // file offset of block_[0]
  std::int64_t nextOffset_ = 0;   // file offset of the next read
  bool inputEnded_ = false;       // end of file or Ctrl-Z reached
  bool blockHasNul_ = false;
  std::size_t nextParen_ = 0;  // first '(' at or after the last place asked; 0: not known

  // The line in hand.
  bool lineOpen_ = false;
  bool takeLF_ = false;          // the last byte was a line-ending CR
  std::size_t lineStart_ = 0;    // where the line's bytes begin in this block
  bool lastWasLineLF_ = false;   // the previous block ended with an LF of this line
  bool decided_ = false;         // the first marker was found: pass over the rest
  std::string text_;             // the line's text so far, without NULs
  std::size_t dropped_ = 0;      // characters let go from the front of text_ (and spilled)
  std::int64_t lineOffset_ = 0;  // file offset of the line's first byte
};

}  // namespace grpaudit

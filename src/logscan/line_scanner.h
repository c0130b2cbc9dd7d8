#pragma once
// The one place where the line rules (line_rules.h) are applied to the log's
// bytes. The reader hands it a whole line where it lies in the buffer, or a
// piece of a line too long to hold; both go through the same code, and a
// line with NULs through the same code as one without.
//
// The scanner keeps what a line needs across pieces: whether the byte before
// was a line end or an LF of the line, the line's characters so far (NULs
// not counted), its last 20 of them (a marker may begin there and go on in
// the next piece), whether its first marker is known, and whether it handed
// on text that may still be a list. So memory stays those 20 characters
// however long a line is.
//
// What may count goes to the sink as the characters of the list come: a
// line's text from its third character on, up to the marker's blank
// (Counted); the text of a line that has not ended yet (Pending), 20
// characters behind, and Dropped when that line ends without counting.

#include <cstddef>
#include <cstdint>

#include "logscan/line_rules.h"
#include "logscan/list_text_sink.h"

namespace grpaudit {

class LineScanner {
 public:
  // Takes [from, to) of `data`, which come right after what it took before
  // (or, after AfterLineEnd, right after a line end), up to the end of the
  // line they are in. Gives where the next line begins, or `to` when the
  // line goes on, or the Ctrl-Z that ended the input. The line's NULs are
  // squeezed out where they lie; kSearchSlack bytes after `to` must be
  // readable.
  std::size_t Take(ListTextSink& sink, char* data, std::size_t from, std::size_t to);
  // The next byte follows a line end: the lines before it were passed over.
  void AfterLineEnd() { before_ = Before::kLineEnd; }
  // The log ended: so does a line in hand.
  void End(ListTextSink& sink);

  // A line began and has not ended: the next bytes go on with it.
  bool InLine() const { return inLine_; }
  // A Ctrl-Z ended the input.
  bool InputEnded() const { return inputEnded_; }

 private:
  enum class Before { kLineEnd, kLineLF, kOther };  // the byte before the next one

  void Decide(ListTextSink& sink, const char* text, std::size_t markerAt, std::uint64_t offset,
              bool afterHeld);
  void Hold(ListTextSink& sink, const char* text, std::size_t size);
  void Give(ListTextSink& sink, const char* text, std::size_t size, std::uint64_t offset,
            bool counted);
  std::size_t EndLine(const char* data, std::size_t end, std::size_t to, bool lastIsLF);

  static constexpr std::size_t kTailSize = kNotExistMarker.size() - 1;

  Before before_ = Before::kOther;  // at the log's start an LF is the line's
  bool inLine_ = false;
  bool inputEnded_ = false;
  // The line in hand.
  bool decided_ = false;  // its first marker is known: pass over the rest
  bool gavePending_ = false;
  std::uint64_t chars_ = 0;  // its characters before the piece in hand
  // Its last characters, not handed on yet, and room for reading past them.
  char tail_[kTailSize + kTextSlack] = {};
  std::size_t tailSize_ = 0;
};

}  // namespace grpaudit

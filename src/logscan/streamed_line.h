#pragma once
// A line too long to be held whole, taken piece by piece as it is read. Its
// text streams to the sink as it comes, 20 characters behind the reading (a
// marker may yet begin among them), so memory stays those 20 characters
// however long the line is. Once its first marker is known, the rest of the
// line is passed over.

#include <cstddef>
#include <cstdint>

#include "logscan/line_rules.h"
#include "logscan/report_sink.h"

namespace grpaudit {

class StreamedLine {
 public:
  // A new line, none of whose text has been taken.
  void Begin();
  // The next `size` bytes of the line, none of them its end. They may be
  // changed (NULs are squeezed out), and need kSearchSlack bytes of room
  // after them. `plain` says that they hold no NUL and no place where the
  // marker may begin (kMarkerPair), so that they need no search.
  void Take(ReportSink& sink, char* bytes, std::size_t size, bool plain = false);
  // The line ended (at a line end, a Ctrl-Z or the end of the log).
  void End(ReportSink& sink);

 private:
  void Give(ReportSink& sink, const char* text, std::size_t size, std::uint64_t offset,
            bool counted);

  static constexpr std::size_t kTailSize = kNotExistMarker.size() - 1;

  bool decided_ = false;     // the first marker was found: pass over the rest
  std::uint64_t chars_ = 0;  // the line's characters so far, NULs not counted
  // Its last characters, not given yet, and room for reading past them.
  char tail_[kTailSize + kTextSlack] = {};
  std::size_t tailSize_ = 0;
  bool gavePending_ = false;
};

// The squeezing out of NULs: moves the other bytes of [bytes, bytes + size)
// to its front, in order, and gives how many there are.
std::size_t SqueezeOutNuls(char* bytes, std::size_t size);

// The first place in [from, to) where the marker begins, or `to`. The text
// holds no NUL and no Ctrl-Z and has kSearchSlack bytes of room after it.
std::size_t FindMarker(const char* data, std::size_t from, std::size_t to);

}  // namespace grpaudit

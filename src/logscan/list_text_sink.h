#pragma once

#include <cstddef>
#include <string_view>

namespace grpaudit {

// The bytes after each text handed to a ListTextSink that may be read,
// whatever they hold, so that a search may look at 64 bytes at once.
inline constexpr std::size_t kTextSlack = 64;

// Where the line scanner hands the list text of the lines that may count:
// their characters from the third on, without NULs. A line that counts ends
// in Counted, whose text ends with the marker's leading blank; a line that
// gave Pending text and does not count ends in Dropped. Only a line whose end
// the scanner has not seen yet gives Pending text: one too long to be held
// whole, or the log's last. Every text is followed by kTextSlack bytes that
// may be read.
class ListTextSink {
 public:
  virtual ~ListTextSink() = default;
  // More text of the line in hand, which may still count.
  virtual void Pending(std::string_view text) = 0;
  // The line in hand counts; `text` is the rest of its list text.
  virtual void Counted(std::string_view text) = 0;
  // The line in hand does not count: what Pending gave of it is not a list.
  virtual void Dropped() = 0;
};

}  // namespace grpaudit

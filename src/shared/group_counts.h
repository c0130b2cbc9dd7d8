#pragma once
// What the log scan leaves in the newsgroup store for the report: the
// distinct names are elements 1 to count, in the order first met.

#include <cstdint>

namespace grpaudit {

struct GroupCounts {
  std::int16_t count = 0;          // elements 1 to count hold names
  std::int32_t maxNameLength = 0;  // the longest name's length
};

}  // namespace grpaudit

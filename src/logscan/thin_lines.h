#pragma once
// Thinning a block of the log before it is read, where that can be done
// apart from the blocks around it, so that the reading has less to look at.
//
// Two things go, and neither changes what the log reports:
// - whole lines that cannot count: those that lie between two CRs of the
//   block that surely end a line (their byte before is not an LF), and that
//   hold no NUL, no Ctrl-Z and no place where the marker may begin. What
//   follows the first CR then follows the last, as the LF that may come
//   right after it;
// - all but the first NUL of a run of NULs. NULs are no part of a line's
//   text, so only whether one stands between two bytes matters.

#include <cstddef>

namespace grpaudit {

// Copies block `in` of `size` bytes, thinned, to `out` (room for `size`
// bytes) and gives how many it copied. Both have kSearchSlack bytes of room
// after their `size` bytes; what `in` holds there does not matter.
std::size_t ThinLines(const char* in, std::size_t size, char* out);

}  // namespace grpaudit

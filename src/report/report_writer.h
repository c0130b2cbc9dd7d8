#pragma once
// GRPAUDIT.RPT, in the current directory. With k names it has k + 8 lines,
// each ended by CR LF and nothing after the last (no Ctrl-Z):
//   1  22 blanks, "GRPAUDIT REPORT as of hh:mm on mm-dd-yy" (local time)
//   2  the indent, then the title: "for " and the board's name
//   3  the indent, then as many 0xCD bytes as the title is long
//   4  empty
//   5  "wcGATE reported these newsgroups were NOT FOUND in NEWSGROUPS.DAT"
//   6  79 bytes 0xC4
//   7 to 6 + k  the names, sorted as unsigned bytes, as they were read
//   7 + k  empty; 8 + k  "<eof>"
// The indent is (80 - title length) / 2 blanks, a half rounded to the even
// number.

#include <cstdint>
#include <string_view>

#include "shared/group_counts.h"

namespace grpaudit {

namespace platform {
class Platform;
}
class StringStore;

// The report phase: sorts the names of `groups` in `store` and writes the
// report for board `boardName`. The report is written without a name (or
// under a random one) and renamed over GRPAUDIT.RPT only when it is complete,
// with the earlier report's mode and owner; a failure leaves an earlier report
// as it was. An existing GRPAUDIT.RPT that may not be written
// is refused (failure 70). File failures throw a platform Failure with the
// text "Problem writing GRPAUDIT.RPT"; a failing sort an explained Failure
// with that text and the sort's status; a failing fetch a service Failure.
void WriteReport(platform::Platform& platform, std::string_view boardName, StringStore& store,
                 const GroupCounts& groups);

// The blanks before the title of `titleLength` characters.
std::int16_t ReportIndent(std::size_t titleLength);

}  // namespace grpaudit

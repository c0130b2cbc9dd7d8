#pragma once
// GRPAUDIT.RPT, in the current directory. With k names it has k + 8 lines,
// each ended by CR LF and nothing after the last (no Ctrl-Z):
//   1  22 blanks, "GRPAUDIT REPORT as of hh:mm on mm-dd-yy" (local time)
//   2  reportIndent blanks, reportTitle ("for " and the board's name)
//   3  reportIndent blanks, as many 0xCD bytes as the title is long
//   4  empty
//   5  "wcGATE reported these newsgroups were NOT FOUND in NEWSGROUPS.DAT"
//   6  79 bytes 0xC4
//   7 to 6 + k  the names, sorted as unsigned bytes, as they were read
//   7 + k  empty; 8 + k  "<eof>"
// reportIndent is (80 - title length) / 2, a half rounded to the even number.

#include <cstdint>
#include <string>

namespace grpaudit {

struct ProgramState;

// The report phase. The report is written under a temporary name and renamed
// over GRPAUDIT.RPT only when it is complete; a failure leaves an earlier
// report as it was. An existing GRPAUDIT.RPT that may not be written is
// refused (failure 70). File failures throw dos::PlatformFailure, with
// errorText "Problem writing GRPAUDIT.RPT"; a failing sort enters ErrorTrap
// with 0, a failing fetch FinishFailure. Returns only when the report is in
// place; errorText is empty again.
void WriteReport(ProgramState& state);

// The blanks before the title of `titleLength` characters.
std::int16_t ReportIndent(std::size_t titleLength);

}  // namespace grpaudit

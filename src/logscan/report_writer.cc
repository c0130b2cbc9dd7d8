/*
 * Builds the report as text and passes it to a ReplacingFile: the heading first, then, after the
 * store is sorted, one line per fetched name, then the closing lines. The phases share
 * ProgramState, through which the title, the sort's arguments and each fetched name travel. An
 * exception on the way unwinds the ReplacingFile before its Commit, which discards the unfinished
 * report.
 */
#include "logscan/report_writer.h"

#include <cstdio>
#include <string_view>

#include "dos/platform.h"
#include "driver/error_path.h"
#include "driver/program_state.h"
#include "logscan/group_collection.h"
#include "logscan/replacing_file.h"
#include "store/store_sort.h"

namespace grpaudit {
namespace {

constexpr std::string_view kReportName = "GRPAUDIT.RPT";
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kDoubleLine = static_cast<char>(0xCD);
constexpr char kSingleLine = static_cast<char>(0xC4);
// Names are handed to the file in pieces of about this size.
constexpr std::size_t kWriteChunk = 64 * 1024;

void AddLine(std::string& text, std::string_view line) {
  text.append(line);
  text.append(kLineEnd);
}

// Lines 1 to 6.
std::string Heading(ProgramState& state) {
  const dos::LocalTime now = state.platform.Now();
  char stamp[32];
  // The year is cut to two digits, so 2005 prints as 05, and the whole stamp takes 17 characters.
  std::snprintf(stamp, sizeof stamp, "%02d:%02d on %02d-%02d-%02d", now.hour, now.minute, now.month,
                now.day, now.year % 100);
  state.reportTitle = "for " + state.boardName;
  state.reportIndent = ReportIndent(state.reportTitle.size());
  const std::string indent(static_cast<std::size_t>(state.reportIndent), ' ');

  std::string text;
  AddLine(text, std::string(22, ' ') + "GRPAUDIT REPORT as of " + stamp);
  AddLine(text, indent + state.reportTitle);
  AddLine(text, indent + std::string(state.reportTitle.size(), kDoubleLine));
  AddLine(text, "");
  AddLine(text, "wcGATE reported these newsgroups were NOT FOUND in NEWSGROUPS.DAT");
  AddLine(text, std::string(79, kSingleLine));
  return text;
}

}  // namespace

std::int16_t ReportIndent(std::size_t titleLength) {
  // This also guards the unsigned subtraction below, which would wrap for a title longer than 80.
  if (titleLength >= 80) return 0;
  const auto room = static_cast<std::int16_t>(80 - titleLength);
  // A title of 15 leaves 65, and 32.5 becomes 32; a title of 13 leaves 67, and 33.5 becomes 34.
  const auto half = static_cast<std::int16_t>(room / 2);
  // An odd room lies halfway between half and half + 1: take the even one.
  return room % 2 == 0 || half % 2 == 0 ? half : static_cast<std::int16_t>(half + 1);
}

void WriteReport(ProgramState& state) {
  state.errorText = "Problem writing GRPAUDIT.RPT";
  ReplacingFile report(state.platform, std::string(kReportName));
  report.Write(Heading(state));

  state.storeNumber = 1;
  state.serviceFunction = 1;
  std::int16_t keyColumn = 1;
  state.fetchedLength = state.maxNameLength;
  // Cleared first, so that a positive code after the call comes from this sort.
  state.ECode = 0;
  StoreSort(state.groupCount, state.storeNumber, state.serviceFunction, keyColumn,
            state.fetchedLength, state.ECode);
  if (state.ECode > 0) ErrorTrap(state, 0);

  std::string text;
  const std::int16_t limit = state.groupCount;
  for (state.Element = 1; state.Element <= limit; ++state.Element) {
    FetchGroup(state);
    // An element with an empty name gets no line, so the report may have fewer names than
    // groupCount.
    if (state.storedName.empty()) continue;
    AddLine(text, state.storedName);
    // Tested after a whole line is added, so a piece may pass kWriteChunk by part of a line.
    if (text.size() >= kWriteChunk) {
      report.Write(text);
      text.clear();
    }
  }
  AddLine(text, "");
  AddLine(text, "<eof>");
  report.Write(text);
  report.Commit();
  // Reached only after Commit returned; an exception leaves the text set for whoever reports it.
  state.errorText.clear();
}

}  // namespace grpaudit

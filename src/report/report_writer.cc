#include "report/report_writer.h"

#include <cstdio>
#include <string>

#include "failure/failure.h"
#include "platform/platform.h"
#include "report/fetch_group.h"
#include "report/replacing_file.h"
#include "store/store_sort.h"
#include "store/string_store.h"

namespace grpaudit {
namespace {

constexpr std::string_view kReportName = "GRPAUDIT.RPT";
constexpr std::string_view kWriteProblem = "Problem writing GRPAUDIT.RPT";
constexpr std::string_view kLineEnd = "\r\n";
// Single bytes rather than UTF-8 sequences, so a rule of title.size() of them is as long as the
// title.
constexpr char kDoubleLine = static_cast<char>(0xCD);
constexpr char kSingleLine = static_cast<char>(0xC4);
constexpr std::size_t kRuleLength = 79;
// Names are handed to the file in pieces of about this size.
constexpr std::size_t kWriteChunk = 64 * 1024;

void AddLine(std::string& text, std::string_view line) {
  text.append(line);
  text.append(kLineEnd);
}

// The lines above the names.
std::string Heading(platform::Platform& platform, std::string_view boardName) {
  const platform::LocalTime now = platform.Now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d on %02d-%02d-%02d", now.hour, now.minute, now.month,
                now.day, now.year % 100);
  const std::string title = "for " + std::string(boardName);
  const std::string indent(static_cast<std::size_t>(ReportIndent(title.size())), ' ');

  std::string text;
  AddLine(text, std::string(22, ' ') + "GRPAUDIT REPORT as of " + stamp);
  AddLine(text, indent + title);
  AddLine(text, indent + std::string(title.size(), kDoubleLine));
  AddLine(text, "");
  AddLine(text, "wcGATE reported these newsgroups were NOT FOUND in NEWSGROUPS.DAT");
  AddLine(text, std::string(kRuleLength, kSingleLine));
  return text;
}

void SortGroups(StringStore& store, const GroupCounts& groups) {
  const std::int16_t status =
      StoreSort(store, groups.count, kSortAscending, 1, groups.maxNameLength);
  if (IsFailureStatus(status)) throw Failure::Explained(std::string(kWriteProblem), status);
}

}  // namespace

// Half the room left beside the title, with ties going to the even number: length 77 leaves 3,
// half is 1, so 2; length 79 leaves 1, half is 0, so 0.
std::int16_t ReportIndent(std::size_t titleLength) {
  // Also keeps the unsigned subtraction below from wrapping.
  if (titleLength >= 80) return 0;
  const auto room = static_cast<std::int16_t>(80 - titleLength);
  const auto half = static_cast<std::int16_t>(room / 2);
  // An odd room lies halfway between half and half + 1: take the even one.
  return room % 2 == 0 || half % 2 == 0 ? half : static_cast<std::int16_t>(half + 1);
}

void WriteReport(platform::Platform& platform, std::string_view boardName, StringStore& store,
                 const GroupCounts& groups) {
  WithFailureText(kWriteProblem, [&] {
    ReplacingFile report(platform, std::string(kReportName));
    report.Write(Heading(platform, boardName));
    SortGroups(store, groups);

    // Each name is copied once, from the store into the text handed on.
    std::string text;
    text.reserve(kWriteChunk + 256);
    for (std::int16_t element = 1; element <= groups.count; ++element) {
      const std::string_view name = FetchGroup(store, groups, element);
      if (name.empty()) continue;
      AddLine(text, name);
      if (text.size() >= kWriteChunk) {
        report.Write(text);
        text.clear();
      }
    }
    AddLine(text, "");
    AddLine(text, "<eof>");
    report.Write(text);
    report.Commit();
  });
}

}  // namespace grpaudit

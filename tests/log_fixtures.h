#pragma once
// Shared builders for the log, collection and report tests: log lines, a
// plain reading of the line rules to check the reader against, and a
// newsgroup store.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logscan/log_reader.h"
#include "store/string_store.h"

namespace grpaudit::testing {

// A counting line as wcGATE writes it, with its CR LF.
inline std::string CountingLine(std::string_view names) {
  return "* " + std::string(names) + std::string(kNotExistMarker) + "NEWSGROUPS.DAT\r\n";
}

// The kept texts of a log, read byte by byte straight from the line rules.
inline std::vector<std::string> ReferenceReports(std::string_view log) {
  std::vector<std::string> reports;
  std::string line;
  bool lineHasBytes = false;
  bool lastWasLineLF = false;
  auto finish = [&] {
    const std::size_t p = line.find(kNotExistMarker);
    if (p != std::string::npos && p + 1 >= 5) reports.push_back(line.substr(2, p - 1));
    line.clear();
    lineHasBytes = false;
  };
  std::size_t i = 0;
  while (i < log.size() && log[i] != '\x1A') {
    const char c = log[i++];
    if (c == '\r' && !lastWasLineLF) {
      finish();
      if (i < log.size() && log[i] == '\n') ++i;
      continue;
    }
    lineHasBytes = true;
    lastWasLineLF = c == '\n';
    if (c != '\0') line.push_back(c);
  }
  if (lineHasBytes) finish();
  return reports;
}

// The names the scan hands on for `log`, in order and with repeats: each kept
// text cut at its commas, blanks trimmed, empty pieces skipped.
inline std::vector<std::string> ReferenceNames(std::string_view log) {
  std::vector<std::string> names;
  for (const std::string& list : ReferenceReports(log)) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = std::min(list.find(',', start), list.size());
      std::size_t first = start, last = comma;
      while (first < last && list[first] == ' ') ++first;
      while (last > first && list[last - 1] == ' ') --last;
      if (first < last) names.push_back(list.substr(first, last - first));
      if (comma == list.size()) break;
      start = comma + 1;
    }
  }
  return names;
}

// The kept texts as the reader hands them on.
class ListTextCollector : public ListTextSink {
 public:
  void Pending(std::string_view text) override { text_.append(text); }
  void Counted(std::string_view text) override {
    text_.append(text);
    reports.push_back(text_);
    text_.clear();
  }
  void Dropped() override { text_.clear(); }

  std::vector<std::string> reports;

 private:
  std::string text_;
};

// A store set up as the program's newsgroup store: indexes up to 5,000 in
// the largest block.
inline StringStore NewsgroupStore() {
  StringStore store;
  StoreControl(store, kStoreSetUp, 1048560, 5000);
  return store;
}

}  // namespace grpaudit::testing

#pragma once
// The report phase's tests on both systems share this: a run in a directory
// of its own, with the names collected as the scan would leave them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fakes.h"
#include "log_fixtures.h"
#include "logscan/group_collection.h"
#include "report/report_writer.h"
#include "store/string_store.h"
#include "temp_tree.h"

namespace grpaudit::testing {

inline const std::string kEarlier = "an earlier report\r\n<eof>\r\n";

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> Entries(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// A run in a directory of its own, with the names collected as the scan
// would leave them.
class ReportTest : public ::testing::Test {
 protected:
  void Collect(const std::vector<std::string>& names) {
    for (const std::string& name : names) groups.FindOrAddGroup(name);
  }
  void Write(std::string_view boardName = "") {
    WriteReport(h.platform, boardName, store, groups.Counts());
  }
  std::string Report() const { return Slurp(tree.Root() / "GRPAUDIT.RPT"); }
  // The report's lines, without their CR LF.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    const std::string text = Report();
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

  TempTree tree;
  WorkingDirectory here{tree.Root()};
  Harness h;
  StringStore store = testing::NewsgroupStore();
  GroupCollection groups{store};
};

}  // namespace grpaudit::testing

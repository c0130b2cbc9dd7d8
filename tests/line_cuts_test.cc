// Which lines of a block are cut ahead, and into what. That the reading
// with cuts gives what handing each name on gives is the splitter's tests'
// and the fuzz target's business.

#include "logscan/line_cuts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logscan/block_search.h"
#include "logscan/marker.h"
#include "store/string_store.h"

namespace grpaudit {
namespace {

using namespace std::string_literals;

// The names of each cut line, hashed by their length.
std::vector<std::vector<std::string>> Cut(const std::string& block) {
  std::vector<char> data(block.begin(), block.end());
  data.resize(block.size() + kSearchSlack, 'x');
  LineCuts cuts;
  CutLines(
      data.data(), block.size(), [](std::string_view name) { return name.size(); }, cuts);
  std::vector<std::vector<std::string>> lines;
  for (const CutLine& line : cuts.lines) {
    EXPECT_EQ(block.compare(line.marker, kNotExistMarker.size(), kNotExistMarker), 0);
    std::vector<std::string> names;
    for (std::uint32_t i = line.first; i < line.first + line.count; ++i) {
      const CutName& name = cuts.names[i];
      EXPECT_EQ(name.hash, name.length);
      names.push_back(block.substr(name.offset, name.length));
    }
    lines.push_back(names);
  }
  return lines;
}

TEST(LineCutsTest, CutsTheLinesThatSurelyCountAndNoOthers) {
  const std::string M(kNotExistMarker);
  const std::string tooLong(kLongestElement + 1, 'n');
  struct Case {
    const char* what;
    std::string block;
    std::vector<std::vector<std::string>> lines;
  };
  // A marker counts from the line's fifth character on: "* aa" + M.
  const Case cases[] = {
      {"after a sure line end, with its LF", "x\r\n* a, b ,,c" + M + "X\r", {{"a", "b", "c"}}},
      {"two lines, one list empty", "x\r* aa" + M + "\r* ,  " + M + "\r", {{"aa"}, {}}},
      {"the first line of the block: where it begins is not known", "* aa" + M + "\r", {}},
      {"after a CR that may be a character", "x\n\r* aa" + M + "\r", {}},
      {"a NUL before the marker", "x\r* a\0b"s + M + "\r", {}},
      {"a NUL after it", "x\r* aa" + M + "\0\r"s, {{"aa"}}},
      {"the marker before the fifth character", "x\r* a" + M + "\r", {}},
      {"a second marker of the line", "x\r* aa" + M + "b" + M + "\r", {{"aa"}}},
      {"a name too long to store", "x\r* " + tooLong + M + "\r* bb" + M, {{"bb"}}},
      {"a marker cut off by the block's end", "x\r* aa" + M.substr(0, 10), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cut(c.block), c.lines) << c.what;
  }
}

}  // namespace
}  // namespace grpaudit

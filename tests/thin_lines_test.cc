// What thinning drops from a block of the log. That the reading of a
// thinned log gives what the plain reading gives is the log reader's tests'
// and the fuzz target's business; this shows that thinning does drop what
// it may, and keeps what it must.

#include "logscan/thin_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logscan/block_search.h"
#include "logscan/marker.h"

namespace grpaudit {
namespace {

using namespace std::string_literals;

std::string Thin(const std::string& block) {
  std::vector<char> in(block.begin(), block.end()), out(block.size() + kSearchSlack);
  in.resize(block.size() + kSearchSlack, 'x');  // the room after may hold anything
  return std::string(out.data(), ThinLines(in.data(), block.size(), out.data()));
}

TEST(ThinLinesTest, DropsWholeLinesThatCannotCountAndKeepsTheRest) {
  const std::string M(kNotExistMarker);
  struct Case {
    const char* what;
    std::string block, thinned;
  };
  const Case cases[] = {
      {"the lines after the first sure line end, up to the last", "a\rb\r\nc\rd\r", "a\r"},
      {"a CR after an LF is no sure line end", "a\n\rb\r", "a\n\rb\r"},
      {"a CR at the block's start is not judged", "\rb\rc\r", "\rb\r"},
      {"the line that may hold a marker stays whole", "a\rb\r* x" + M + "y\rc\rd\r",
       "a\r* x" + M + "y\r"},
      {"a line with a Ctrl-Z stays", "a\rb\x1A\rc\rd\r", "a\rb\x1A\r"},
      {"a run of NULs becomes one", "a\0\0\0b"s, "a\0b"s},
      {"a NUL between an LF and a CR stays", "a\n\0\0\r"s, "a\n\0\r"s},
      {"nothing to drop", "no line end at all", "no line end at all"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Thin(c.block), c.thinned) << c.what;
  }
}

}  // namespace
}  // namespace grpaudit

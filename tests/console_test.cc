#include <gtest/gtest.h>

#include "driver/console_routines.h"
#include "fakes.h"

namespace grpaudit {
namespace {

using testing::Harness;

TEST(CenterMessageTest, CutsTo76AndCentres) {
  struct Case {
    std::size_t length;
    int column;
  } cases[] = {{0, 40}, {5, 38}, {6, 37}, {76, 2}, {80, 2}};
  for (const Case& c : cases) {
    Harness h;
    h.console.MoveTo(10, 1);
    h.state.messageLine = std::string(c.length, 'x');
    CenterMessage(h.state);
    EXPECT_EQ(h.state.messageLine.size(), std::min<std::size_t>(c.length, 76)) << c.length;
    EXPECT_EQ(h.console.Model().cursorColumn, c.column + static_cast<int>(h.state.messageLine.size()))
        << c.length;
    if (c.length > 0) {
      EXPECT_EQ(h.console.Model().At(0, 10, c.column).character, 'x') << c.length;
    }
  }
}

}  // namespace
}  // namespace grpaudit

// Terminal descriptions are outside input: a crafted entry must not crash
// the expansion or make its strings huge.

#include "terminal/terminfo.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "temp_tree.h"
#include "terminfo_fixtures.h"

namespace grpaudit {
namespace {

class TerminfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::CompileTerminfo(
        tree.Root(), std::string(testing::kTextParameters) + testing::kAbsurdPadding));
    ::setenv("TERMINFO", tree.Root().c_str(), 1);
    // Padding is counted in bytes at the line's speed, so the terminal must
    // be a real one.
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  }
  void TearDown() override {
    ::unsetenv("TERMINFO");
    ::close(master);
    ::close(slave);
  }
  std::string Expanded(const char* capability, int parameters = 0) {
    std::string out;
    if (parameters == 0) terminfo::Append(out, capability);
    if (parameters == 1) terminfo::Append(out, capability, 2);
    if (parameters == 2) terminfo::Append(out, capability, 4, 9);
    return out;
  }

  testing::TempTree tree;
  int master = -1, slave = -1;
};

// Taken as text or from beyond the given numbers: such a string is absent.
TEST_F(TerminfoTest, AStringThatTakesTextCountsAsAbsent) {
  ASSERT_TRUE(terminfo::Load("crafted", slave));
  EXPECT_FALSE(terminfo::Has("cup"));
  EXPECT_FALSE(terminfo::Has("csr"));
  EXPECT_EQ(Expanded("cup", 2), "");
  EXPECT_EQ(Expanded("csr", 2), "");
  EXPECT_TRUE(terminfo::Has("setaf"));
  EXPECT_EQ(Expanded("setaf", 1), "\x1B[32m");
  EXPECT_EQ(Expanded("sgr0"), "\x1B[m");
}

TEST_F(TerminfoTest, AbsurdPaddingIsDroppedAndSanePaddingKept) {
  ASSERT_TRUE(terminfo::Load("padded", slave));
  EXPECT_EQ(Expanded("sgr0"), "\x1B[m");
  const std::string colour = Expanded("setaf", 1);
  EXPECT_EQ(colour.substr(0, 5), "\x1B[32m");
  EXPECT_GT(colour.size(), 5u);    // five milliseconds of pad bytes
  EXPECT_LT(colour.size(), 100u);  // and no more
  EXPECT_EQ(Expanded("cup", 2), "\x1B[5;10H");
}

}  // namespace
}  // namespace grpaudit

// One key press at a time out of what the terminal sends.

#include "terminal/key_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace grpaudit {
namespace {

// Input bytes as a terminal sends them; a '|' marks a pause longer than a
// key's own bytes take, which passes while the reader waits for more.
struct Input {
  explicit Input(std::string bytes) : bytes_(std::move(bytes)) {}
  int Next(int waitMs) {
    if (at_ < bytes_.size() && bytes_[at_] == '|') {
      if (waitMs < kKeySequenceWaitMs) return -1;
      ++at_;  // the pause has passed
      return -1;
    }
    if (at_ >= bytes_.size()) return -1;
    return static_cast<unsigned char>(bytes_[at_++]);
  }
  std::string Rest() const { return bytes_.substr(at_); }
  std::string bytes_;
  std::size_t at_ = 0;
};

TEST(KeyReaderTest, TakesExactlyOneKey) {
  struct Case {
    const char* name;
    std::string input;
    bool utf8;
    std::string rest;
  } cases[] = {
      {"letter", "abc", true, "bc"},
      {"cursor key (CSI)", "\x1b[Axy", true, "xy"},
      {"function key with parameters", "\x1b[15;2~xy", true, "xy"},
      {"application key (SS3)", "\x1bOPxy", true, "xy"},
      {"Linux console function key", "\x1b[[Axy", true, "xy"},
      {"Alt with a letter", "\x1bxyz", true, "yz"},
      {"lone Escape, then a key later", "\x1b|xy", true, "xy"},
      {"UTF-8 character", "\xc3\xa9z", true, "z"},
      {"three-byte character",
       "\xe2\x82\xac"
       "z",
       true, "z"},
      {"byte of another code page", "\xc3\xa9z", false, "\xa9z"},
      {"nothing waiting", "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Input input(c.input);
    const int taken = ReadOneKey([&](int waitMs) { return input.Next(waitMs); }, c.utf8);
    EXPECT_EQ(input.Rest(), c.rest);
    EXPECT_EQ(taken, static_cast<int>(c.input.size() - c.rest.size() -
                                      (c.input.find('|') != std::string::npos)));
  }
}

}  // namespace
}  // namespace grpaudit

#include "console/plain_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "temp_tree.h"

namespace grpaudit {
namespace {

// A stream on a file, whose text the test reads back.
class Stream {
 public:
  explicit Stream(const testing::TempTree& tree, const std::string& name)
      : tree_(tree), name_(name) {
    tree.File(name);
    stream_ = std::fopen((tree.Root() / name).c_str(), "w");
  }
  ~Stream() { std::fclose(stream_); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  std::FILE* Get() const { return stream_; }
  std::string Text() const { return tree_.Read(name_); }

 private:
  const testing::TempTree& tree_;
  std::string name_;
  std::FILE* stream_ = nullptr;
};

// Each line is out as soon as it is told, so it comes before whatever its
// phase writes elsewhere.
TEST(PlainProgressTest, EachLineIsOutAtOnce) {
  testing::TempTree tree;
  Stream out(tree, "out"), err(tree, "err");
  PlainProgress progress(out.Get(), err.Get());
  progress.PhaseStarted({7, "Reading MAKEWILD.DAT info    "});
  EXPECT_EQ(out.Text(), "Reading MAKEWILD.DAT info\n");
  progress.ErrorLine(20, "Unable to locate MAKEWILD.DAT in the DOS path.");
  EXPECT_EQ(err.Text(), "grpaudit: Unable to locate MAKEWILD.DAT in the DOS path.\n");
}

// The glyph set is asked only for a line that needs it, once: printable
// ASCII is itself in either set.
TEST(PlainProgressTest, TheGlyphSetIsAskedOnlyForALineThatNeedsIt) {
  testing::TempTree tree;
  Stream out(tree, "out"), err(tree, "err");
  int asked = 0;
  PlainProgress progress(out.Get(), err.Get(), [&] {
    ++asked;
    return GlyphSet::kUnicode;
  });
  progress.PhaseStarted({10, "Reading C:\\WC\\UUCP.LOG"});
  progress.ErrorLine(20, "Problem reading UUCP.LOG");
  EXPECT_EQ(asked, 0);
  progress.PhaseStarted({10, "Reading \x01\x1b[2J.LOG"});
  progress.ErrorLine(20, "Problem reading \x7f");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(out.Text(), "Reading C:\\WC\\UUCP.LOG\nReading \u263a\u2190[2J.LOG\n");
  EXPECT_EQ(err.Text(), "grpaudit: Problem reading UUCP.LOG\ngrpaudit: Problem reading \u2302\n");
}

}  // namespace
}  // namespace grpaudit

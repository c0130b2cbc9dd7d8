#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "driver/process_end.h"
#include "fakes.h"
#include "makewild_builder.h"
#include "run_phase.h"
#include "temp_tree.h"
#include "wildcat/decode_makewild.h"

namespace grpaudit {
namespace {

using testing::Harness;
using testing::Makewild;
using testing::RunPhase;
using testing::TempTree;

Makewild Version3() {
  Makewild m;
  m.layout = 3;
  m.version = "3.3";
  return m;
}

struct DecodeCase {
  const char* name;
  Makewild file;
  std::string errorText;  // empty: decoded
  int version = 0;
  std::string boardName;
  int maxFileAreas = 0, maxConferences = 0;
};

std::vector<DecodeCase> DecodeCases() {
  std::vector<DecodeCase> cases;
  auto ok = [&](const char* name, Makewild m, int version, int areas, int conferences,
                const char* board = nullptr) {
    cases.push_back({name, m, "", version, board ? board : m.boardName, areas, conferences});
  };
  auto fails = [&](const char* name, Makewild m, std::string text) {
    cases.push_back({name, m, std::move(text), 0, "", 0, 0});
  };
  const char* conferenceText = "Unable to determine maximum conference number.";
  const char* fileAreasText = "Unable to determine maximum file areas number.";
  Makewild m;
  ok("4.10", m, 4, 250, 120);
  m.version = "40";
  ok("40", m, 4, 250, 120);
  for (const char* version : {"3.3", "3.90", "3.4"}) {
    Makewild v3 = Version3();
    v3.version = version;
    ok(version, v3, 3, 250, 120);
  }
  m.version = " 4.0";
  fails("blank 4.0", m, "Unsupported MAKEWILD version:  4.0");
  m.version = "14.0";
  fails("14.0", m, "Unsupported MAKEWILD version: 14.0");
  m.version = "4.10a";
  m.versionLength = 6;
  fails("version length 6", m, "Unsupported MAKEWILD version: ");
  m = Makewild{};
  m.size = 0;
  fails("empty file", m, "Unsupported MAKEWILD version: ");
  m.size = 1000;
  ok("v4 of 1000 bytes", m, 4, 8224, 8224);
  Makewild v3 = Version3();
  v3.size = 700;
  fails("v3 of 700 bytes", v3, conferenceText);

  for (const auto& [layout, limit] : {std::pair{Version3(), 1000}, std::pair{Makewild{}, 32760}}) {
    Makewild at = layout;
    at.maxFileAreas = at.maxConferences = limit;
    cases.push_back({"at the limit", at, "", at.layout, at.boardName, limit, limit});
    Makewild over = at;
    over.maxConferences = limit + 1;
    fails("conferences over the limit", over, conferenceText);
    over = at;
    over.maxFileAreas = limit + 1;
    fails("file areas over the limit", over, fileAreasText);
  }
  m = Makewild{};
  m.maxFileAreas = m.maxConferences = 0;
  fails("both maxima 0", m, conferenceText);

  m = Makewild{};
  m.boardName = std::string(31, 'B');
  ok("board name of 31", m, 4, 250, 120, "");
  m.boardName = "  Thirty characters, blanks  ";
  m.boardName.resize(30, ' ');
  ok("board name of 30, untrimmed", m, 4, 250, 120);
  v3 = Version3();
  v3.boardName = "Version Three Board";
  ok("v3 board name", v3, 3, 250, 120);
  return cases;
}

TEST(DecodeMakewildTest, Layouts) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(::testing::Message() << c.name << ", layout " << c.file.layout);
    TempTree tree;
    Harness h;
    h.state.makewildPath = tree.File("MAKEWILD.DAT", c.file.Bytes()).string();
    h.state.openShareMode = 0x40;
    std::optional<int> end = RunPhase([&] { DecodeMakewild(h.state); });
    EXPECT_EQ(h.state.errorText, c.errorText);
    EXPECT_EQ(h.state.ECode, 0);
    EXPECT_EQ(h.state.makewildHandle, 0);
    if (!c.errorText.empty()) {
      EXPECT_EQ(end, kExitFailure);
      continue;
    }
    EXPECT_FALSE(end.has_value());
    EXPECT_EQ(h.state.makewildVersion, c.version);
    EXPECT_EQ(h.state.boardName, c.boardName);
    EXPECT_EQ(h.state.maxFileAreas, c.maxFileAreas);
    EXPECT_EQ(h.state.maxConferences, c.maxConferences);
    EXPECT_EQ(h.state.makewildBlock.size(), 1280u);
  }
}

TEST(DecodeMakewildTest, FailingServicesShowTheirECode) {
  TempTree tree;
  {
    Harness h;
    h.state.makewildPath = (tree.Root() / "MAKEWILD.DAT").string();
    EXPECT_EQ(RunPhase([&] { DecodeMakewild(h.state); }), kExitFailure);
    EXPECT_EQ(h.state.ECode, 258);
    EXPECT_EQ(h.state.errorText, "");
  }
  {
    Harness h;
    h.state.makewildPath = tree.File("MAKEWILD.DAT", Makewild{}.Bytes()).string();
    h.platform.fault = [](std::string_view operation, const std::string&) {
      return operation == "Read" ? EIO : 0;
    };
    EXPECT_EQ(RunPhase([&] { DecodeMakewild(h.state); }), kExitFailure);
    EXPECT_EQ(h.state.ECode, 339);
    // The handle stays open here and is closed as the run ends.
    ASSERT_NE(h.state.makewildHandle, 0);
    std::int16_t function = 0, access = 0, attribute = 0, ECode = 0;
    std::string close;
    h.state.services.OpenFile(function, close, access, attribute, h.state.makewildHandle, ECode);
    EXPECT_EQ(ECode, 262);
  }
}

}  // namespace
}  // namespace grpaudit

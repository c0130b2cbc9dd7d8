/*
 * Table-driven tests of DecodeMakewild on files built by Makewild, then tests of its service
 * failures. DecodeCases pairs each built file with either an error text or the expected
 * configuration. Layouts writes each file into a fresh temporary tree and decodes it inside
 * RunPhase, which hands back an exit code when the run ended and nothing when decoding succeeded.
 * The last test makes the file missing, then unreadable, and checks the error rows instead.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "driver/run_end.h"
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

// Layout and version text are independent in the builder, so a version 3 file needs both set: the
// layout only moves the offsets.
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
  std::string boardName;
  int maxFileAreas = 0, maxConferences = 0;
};

std::vector<DecodeCase> DecodeCases() {
  std::vector<DecodeCase> cases;
  // A null board expects the name put into the file; "" expects an empty one, as for a name that
  // is refused.
  auto ok = [&](const char* name, Makewild m, int areas, int conferences,
                const char* board = nullptr) {
    cases.push_back({name, m, "", board ? board : m.boardName, areas, conferences});
  };
  auto fails = [&](const char* name, Makewild m, std::string text) {
    cases.push_back({name, m, std::move(text), "", 0, 0});
  };
  const char* conferenceText = "Unable to determine maximum conference number.";
  const char* fileAreasText = "Unable to determine maximum file areas number.";
  Makewild m;
  ok("4.10", m, 250, 120);
  m.version = "40";
  ok("40", m, 250, 120);
  for (const char* version : {"3.3", "3.90", "3.4"}) {
    Makewild v3 = Version3();
    v3.version = version;
    ok(version, v3, 250, 120);
  }
  // The 4 has to be the first character: a leading blank or a 1 before it is refused.
  m.version = " 4.0";
  fails("blank 4.0", m, "Unsupported MAKEWILD version:  4.0");
  m.version = "14.0";
  fails("14.0", m, "Unsupported MAKEWILD version: 14.0");
  // A length byte of 6 leaves the version empty in the message, though the text is in the file.
  m.version = "4.10a";
  m.versionLength = 6;
  fails("version length 6", m, "Unsupported MAKEWILD version: ");
  m = Makewild{};
  m.size = 0;
  fails("empty file", m, "Unsupported MAKEWILD version: ");
  // The maxima at 1105 and 1107 lie past the end and come out as 8224, or 0x2020: two blanks each.
  // That is within the version 4 limit of 32760.
  m.size = 1000;
  ok("v4 of 1000 bytes", m, 8224, 8224);
  // Cut off before 801, the same 8224 exceeds the version 3 limit of 1000.
  Makewild v3 = Version3();
  v3.size = 700;
  fails("v3 of 700 bytes", v3, conferenceText);

  for (const auto& [layout, limit] : {std::pair{Version3(), 1000}, std::pair{Makewild{}, 32760}}) {
    Makewild at = layout;
    at.maxFileAreas = at.maxConferences = limit;
    cases.push_back({"at the limit", at, "", at.boardName, limit, limit});
    Makewild over = at;
    over.maxConferences = limit + 1;
    fails("conferences over the limit", over, conferenceText);
    over = at;
    over.maxFileAreas = limit + 1;
    fails("file areas over the limit", over, fileAreasText);
  }
  // With both maxima bad, the conference text shows that conferences are checked first.
  m = Makewild{};
  m.maxFileAreas = m.maxConferences = 0;
  fails("both maxima 0", m, conferenceText);

  m = Makewild{};
  m.boardName = std::string(31, 'B');
  ok("board name of 31", m, 250, 120, "");
  m.boardName = "  Thirty characters, blanks  ";
  m.boardName.resize(30, ' ');
  ok("board name of 30, untrimmed", m, 250, 120);
  v3 = Version3();
  v3.boardName = "Version Three Board";
  ok("v3 board name", v3, 250, 120);
  return cases;
}

TEST(DecodeMakewildTest, Layouts) {
  for (const DecodeCase& c : DecodeCases()) {
    // The layout is in the trace because the limit cases carry the same names for both layouts.
    SCOPED_TRACE(::testing::Message() << c.name << ", layout " << c.file.layout);
    TempTree tree;
    Harness h;
    const std::string path = tree.File("MAKEWILD.DAT", c.file.Bytes()).string();
    Configuration decoded;
    std::optional<int> end =
        RunPhase(h.state, [&] { decoded = DecodeMakewild(h.state.services, path); });
    if (!c.errorText.empty()) {
      EXPECT_EQ(end, kExitFailure);
      EXPECT_EQ(
          h.progress.errors,
          (std::vector<std::string>{c.errorText, ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"}));
      continue;
    }
    EXPECT_FALSE(end.has_value());
    EXPECT_EQ(decoded.boardName, c.boardName);
    EXPECT_EQ(decoded.maxFileAreas, c.maxFileAreas);
    EXPECT_EQ(decoded.maxConferences, c.maxConferences);
  }
}

TEST(DecodeMakewildTest, FailingServicesShowTheirECode) {
  TempTree tree;
  {
    Harness h;
    h.state.elementInHand = 5000;
    // The path is only composed, so no such file exists.
    const std::string path = (tree.Root() / "MAKEWILD.DAT").string();
    EXPECT_EQ(RunPhase(h.state, [&] { DecodeMakewild(h.state.services, path); }), kExitFailure);
    EXPECT_EQ(h.ErrorRow(22), "ECode error: 258, Element: 5000");
    EXPECT_EQ(h.ErrorRow(20), "");  // a service failure has no text of its own
  }
  {
    Harness h;
    h.state.elementInHand = 5000;
    const std::string path = tree.File("MAKEWILD.DAT", Makewild{}.Bytes()).string();
    int closes = 0;
    // 0 lets an operation go ahead; only Read fails, after the file was opened.
    h.platform.fault = [&](std::string_view operation, const std::string&) {
      if (operation == "Close") ++closes;
      return operation == "Read" ? EIO : 0;
    };
    EXPECT_EQ(RunPhase(h.state, [&] { DecodeMakewild(h.state.services, path); }), kExitFailure);
    EXPECT_EQ(h.ErrorRow(22), "ECode error: 339, Element: 5000");
    // The file stays open until the run ends, which closes it.
    EXPECT_EQ(closes, 1);
  }
}

}  // namespace
}  // namespace grpaudit

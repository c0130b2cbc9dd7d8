// Any bytes, of any length, as MAKEWILD.DAT. The decoder must either return
// with what a plain reading of the two layouts gives, or end the run through
// the error path (a Failure, status 1) with the message that reading
// names; never crash, read outside its block or leave the file open.

#include <cstdint>
#include <string>

#include "dos/dos_services.h"
#include "failure/failure.h"
#include "fuzz_check.h"
#include "platform/platform.h"
#include "temp_tree.h"
#include "wildcat/decode_makewild.h"

namespace grpaudit::fuzz {
namespace {

struct Decoded {
  std::string errorText;  // empty: accepted
  int version = 0;
  std::string boardName;
  std::int32_t maxFileAreas = 0, maxConferences = 0;
};

// The first 1280 bytes, blanks where the file is shorter; a counted text
// only when its length byte is 1 to its maximum; words little-endian.
Decoded Reference(const std::string& file) {
  std::string block = file.substr(0, 1280);
  block.resize(1280, ' ');
  auto counted = [&](std::size_t offset, std::size_t most) {
    const std::size_t n = static_cast<unsigned char>(block[offset]);
    return n >= 1 && n <= most ? block.substr(offset + 1, n) : std::string();
  };
  auto word = [&](std::size_t offset) {
    return static_cast<std::int32_t>(static_cast<unsigned char>(block[offset]) |
                                     static_cast<unsigned char>(block[offset + 1]) << 8);
  };
  Decoded d;
  const std::string version = counted(0, 5);
  if (!version.empty() && version[0] == '4') {
    d.version = 4;
  } else if (version.find("3.") != std::string::npos) {
    d.version = 3;
  } else {
    d.errorText = "Unsupported MAKEWILD version: " + version;
    return d;
  }
  const bool v4 = d.version == 4;
  const std::int32_t limit = v4 ? 32760 : 1000;
  d.boardName = counted(v4 ? 99 : 64, 30);
  d.maxFileAreas = word(v4 ? 1105 : 801);
  d.maxConferences = word(v4 ? 1107 : 803);
  if (d.maxFileAreas > limit) d.maxFileAreas = 0;
  if (d.maxConferences > limit) d.maxConferences = 0;
  if (d.maxConferences == 0) {
    d.errorText = "Unable to determine maximum conference number.";
  } else if (d.maxFileAreas == 0) {
    d.errorText = "Unable to determine maximum file areas number.";
  }
  return d;
}

}  // namespace
}  // namespace grpaudit::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grpaudit;
  using fuzz::Check;
  static const testing::TempTree tree;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = tree.File("MAKEWILD.DAT", bytes).string();

  dos::DosServices services(platform::SystemPlatform());
  const fuzz::Decoded expected = fuzz::Reference(bytes);
  try {
    const Configuration decoded = DecodeMakewild(services, path);
    Check(expected.errorText.empty(), "an accepted file is one a plain reading accepts");
    Check(decoded.boardName == expected.boardName, "board name");
    Check(decoded.maxFileAreas == expected.maxFileAreas, "maximum file areas");
    Check(decoded.maxConferences == expected.maxConferences, "maximum conferences");
  } catch (const Failure& failure) {
    Check(failure.number == 0 && failure.status == 0, "every file service succeeded");
    Check(failure.text == expected.errorText, "the message a plain reading gives");
  }
  return 0;
}

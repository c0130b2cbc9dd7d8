// MAKEWILD.DAT is read as one block of its first 1280 bytes; a shorter file
// leaves the rest of the block blank, so every field has something to read.
// Only four fields matter, at offsets that differ between the layouts.

#include "wildcat/decode_makewild.h"

#include "dos/dos_services.h"
#include "failure/failure.h"
#include "wildcat/makewild_fields.h"

namespace grpaudit {
namespace {

constexpr std::int16_t kBlockSize = 1280;
constexpr std::int16_t kOpenFunction = 0;
constexpr std::int16_t kReadAccess = 0;
// The sharing mode that denies other programs nothing, which DOS 3 and later
// know; every host answers as DOS 5.
constexpr std::int16_t kDenyNone = 0x40;

struct Layout {
  int boardName;  // file offsets
  int maxFileAreas;
  int maxConferences;
  std::int32_t limit;  // largest acceptable value of both maxima
};

constexpr Layout kVersion3{64, 801, 803, 1000};
constexpr Layout kVersion4{99, 1105, 1107, 32760};

constexpr int kVersionLength = 5;
constexpr int kBoardNameLength = 30;

std::string ReadBlockOfFile(dos::DosServices& services, const std::string& path) {
  std::string block(kBlockSize, ' ');
  std::int16_t function = kOpenFunction, attribute = 0, handle = 0, status = 0;
  // Opens deny nothing on the host; the sharing mode goes along as DOS wants it.
  std::int16_t accessCode = kDenyNone + kReadAccess;
  std::string name = path + '\0';
  services.OpenFile(function, name, accessCode, attribute, handle, status);
  CheckServiceStatus(status);

  std::int16_t count = kBlockSize;
  services.ReadBlock(handle, function, block, count, status);
  CheckServiceStatus(status);

  // An empty name closes the handle.
  std::string close;
  services.OpenFile(function, close, accessCode, attribute, handle, status);
  CheckServiceStatus(status);
  return block;
}

std::string CountedField(const std::string& block, int offset, int maxLength) {
  return ReadCountedField(block, offset + 1, maxLength);
}

// The value at `offset`, or 0 when it is above the layout's limit.
std::int32_t Maximum(const std::string& block, int offset, std::int32_t limit) {
  const std::int32_t value = ReadWordField(block, offset + 1);
  return value > limit ? 0 : value;
}

}  // namespace

Configuration DecodeMakewild(dos::DosServices& services, const std::string& path) {
  const std::string block = ReadBlockOfFile(services, path);

  const std::string version = CountedField(block, 0, kVersionLength);
  const Layout* layout = nullptr;
  if (!version.empty() && version.front() == '4') {
    layout = &kVersion4;
  } else if (version.find("3.") != std::string::npos) {
    layout = &kVersion3;
  } else {
    throw Failure::Explained("Unsupported MAKEWILD version: " + version);
  }

  Configuration configuration;
  configuration.boardName = CountedField(block, layout->boardName, kBoardNameLength);
  configuration.maxFileAreas = Maximum(block, layout->maxFileAreas, layout->limit);
  configuration.maxConferences = Maximum(block, layout->maxConferences, layout->limit);
  if (configuration.maxConferences == 0) {
    throw Failure::Explained("Unable to determine maximum conference number.");
  }
  if (configuration.maxFileAreas == 0) {
    throw Failure::Explained("Unable to determine maximum file areas number.");
  }
  return configuration;
}

}  // namespace grpaudit

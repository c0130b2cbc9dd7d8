// MAKEWILD.DAT is read as one block of its first 1280 bytes; a shorter file
// leaves the rest of the block blank, so every field has something to read.
// Only four fields matter, at offsets that differ between the layouts.

#include "wildcat/decode_makewild.h"

#include <string>

#include "driver/error_path.h"
#include "driver/program_state.h"
#include "wildcat/makewild_fields.h"

namespace grpaudit {
namespace {

constexpr std::int16_t kBlockSize = 1280;

struct Layout {
  std::int16_t version;
  int boardName;  // file offsets
  int maxFileAreas;
  int maxConferences;
  std::int32_t limit;  // largest acceptable value of both maxima
};

constexpr Layout kVersion3{3, 64, 801, 803, 1000};
constexpr Layout kVersion4{4, 99, 1105, 1107, 32760};

constexpr int kVersionLength = 5;
constexpr int kBoardNameLength = 30;

void ReadBlockOfFile(ProgramState& state) {
  state.makewildHandle = 0;
  state.blockSize = kBlockSize;
  state.makewildBlock.assign(kBlockSize, ' ');
  state.ECode = 0;
  state.serviceFunction = 0;
  state.searchAttribute = 0;

  std::string name = state.makewildPath + '\0';
  // Opens deny nothing on the host; the sharing mode goes along as DOS wants it.
  std::int16_t accessCode = static_cast<std::int16_t>(state.openShareMode + 0);
  state.services.OpenFile(state.serviceFunction, name, accessCode, state.searchAttribute,
                          state.makewildHandle, state.ECode);
  if (state.ECode > 0) ECodeErrorScreen(state);

  std::int32_t position = 0;
  state.transferCount = state.blockSize;
  state.services.ReadBlock(state.makewildHandle, state.serviceFunction, position,
                           state.makewildBlock, state.transferCount, state.ECode);
  if (state.ECode > 0) ECodeErrorScreen(state);

  if (state.makewildHandle != 0) {
    std::string close;
    state.services.OpenFile(state.serviceFunction, close, accessCode, state.searchAttribute,
                            state.makewildHandle, state.ECode);
    if (state.ECode > 0) ECodeErrorScreen(state);
    state.makewildHandle = 0;
  }
}

std::string CountedField(ProgramState& state, int offset, int maxLength) {
  state.fieldPosition = static_cast<std::int16_t>(offset + 1);
  state.fieldMaxLength = static_cast<std::int16_t>(maxLength);
  ReadCountedField(state);
  return state.fieldText;
}

// The value at `offset`, or 0 when it is above the layout's limit.
std::int32_t Maximum(ProgramState& state, int offset, std::int32_t limit) {
  state.fieldPosition = static_cast<std::int16_t>(offset + 1);
  ReadWordField(state);
  return state.fieldValue > limit ? 0 : state.fieldValue;
}

}  // namespace

void DecodeMakewild(ProgramState& state) {
  ReadBlockOfFile(state);

  state.makewildVersionText = CountedField(state, 0, kVersionLength);
  const std::string& version = state.makewildVersionText;
  const Layout* layout = nullptr;
  if (!version.empty() && version.front() == '4') {
    layout = &kVersion4;
  } else if (version.find("3.") != std::string::npos) {
    layout = &kVersion3;
  } else {
    state.errorText = "Unsupported MAKEWILD version: " + version;
    ErrorTrap(state, 0);
  }
  state.makewildVersion = layout->version;

  state.boardName = CountedField(state, layout->boardName, kBoardNameLength);
  state.maxFileAreas = Maximum(state, layout->maxFileAreas, layout->limit);
  state.maxConferences = Maximum(state, layout->maxConferences, layout->limit);
  if (state.maxConferences == 0) {
    state.errorText = "Unable to determine maximum conference number.";
    ErrorTrap(state, 0);
  }
  if (state.maxFileAreas == 0) {
    state.errorText = "Unable to determine maximum file areas number.";
    ErrorTrap(state, 0);
  }
  state.errorText.clear();
}

}  // namespace grpaudit

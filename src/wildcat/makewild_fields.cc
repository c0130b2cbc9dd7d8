#include "wildcat/makewild_fields.h"

#include "driver/program_state.h"

namespace grpaudit {
namespace {

int ByteAt(const ProgramState& state, int position) {
  return static_cast<unsigned char>(state.makewildBlock.at(static_cast<std::size_t>(position - 1)));
}

}  // namespace

void ReadCountedField(ProgramState& state) {
  state.fieldText.clear();
  const int length = ByteAt(state, state.fieldPosition);
  if (length == 0 || length > state.fieldMaxLength) return;
  state.fieldText = state.makewildBlock.substr(static_cast<std::size_t>(state.fieldPosition),
                                               static_cast<std::size_t>(length));
}

void ReadWordField(ProgramState& state) {
  state.fieldValue =
      ByteAt(state, state.fieldPosition) + 256 * ByteAt(state, state.fieldPosition + 1);
}

}  // namespace grpaudit

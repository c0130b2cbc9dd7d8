#include "logscan/split_group_list.h"

#include <cstddef>
#include <string>

#include "console/console_routines.h"
#include "driver/program_state.h"
#include "logscan/group_collection.h"

namespace grpaudit {
namespace {

void TurnSpinner(ProgramState& state) {
  if (++state.spinnerIndex > 4) state.spinnerIndex = 1;
  const auto index = static_cast<std::size_t>(state.spinnerIndex - 1);
  if (index >= state.spinnerChars.size()) return;
  std::string glyph(1, state.spinnerChars[index]);
  WriteVideoText(state.console, glyph, state.screenPage, state.spinnerRow, state.spinnerColumn);
}

}  // namespace

void SplitGroupList(ProgramState& state) {
  // Walks the text by index rather than cutting it from the front, so a long
  // list costs time in proportion to its length.
  const std::string& list = state.groupListText;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t stop = list.find(',', start);
    if (stop == std::string::npos) stop = list.size();
    std::size_t first = start, last = stop;
    while (first < last && list[first] == ' ') ++first;
    while (last > first && list[last - 1] == ' ') --last;
    if (first < last) {
      state.candidateName.assign(list, first, last - first);
      TurnSpinner(state);
      FindOrAddGroup(state);
    }
    start = stop + 1;
  }
  state.groupListText.clear();
}

}  // namespace grpaudit

#include "logscan/group_collection.h"

#include <cstdint>
#include <limits>

#include "driver/error_path.h"
#include "driver/program_state.h"
#include "store/string_store.h"

namespace grpaudit {

void FindOrAddGroup(ProgramState& state) {
  const std::int16_t limit = state.groupCount;
  const std::int16_t found = state.groupIndex.Find(state.candidateName);
  if (found >= 1 && found <= limit) {
    // What the one-by-one search leaves after its last fetch, the match.
    state.Element = found;
    state.storedName = state.candidateName;
    state.fetchedLength = static_cast<std::int32_t>(state.candidateName.size());
    state.ECode = 0;
    return;
  }
  if (limit >= 1) {
    // The one-by-one search would have fetched every element, the last one
    // last.
    state.fetchedLength = static_cast<std::int32_t>(state.groupIndex.Name(limit).size());
    state.ECode = 0;
  }
  state.Element = static_cast<std::int16_t>(limit + 1);
  state.storedName = state.candidateName;
  AppendGroup(state);
  state.groupCount = state.Element;
  state.groupIndex.Add(state.candidateName, state.Element);
}

void AppendGroup(ProgramState& state) {
  // A name longer than any store can hold still must not wrap the counter;
  // the put then fails and ends the run.
  constexpr std::size_t kLongest = std::numeric_limits<std::int32_t>::max();
  const std::size_t length =
      state.storedName.size() < kLongest ? state.storedName.size() : kLongest;
  if (static_cast<std::size_t>(state.maxNameLength) < length) {
    state.maxNameLength = static_cast<std::int32_t>(length);
  }
  StorePut(state.storeNumber, state.Element, state.storedName, state.ECode);
  if (state.ECode != 0) FinishFailure(state);
}

void FetchGroup(ProgramState& state) {
  state.storedName.assign(
      static_cast<std::size_t>(state.maxNameLength > 0 ? state.maxNameLength : 0), ' ');
  StoreGet(state.fetchedLength, state.storeNumber, state.Element, state.storedName, state.ECode);
  state.storedName.erase(state.storedName.find_last_not_of(' ') + 1);
  if (state.ECode != 0) FinishFailure(state);
}

}  // namespace grpaudit

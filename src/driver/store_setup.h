#pragma once

#include <cstdint>

namespace grpaudit {

struct ProgramState;

// The number of names the newsgroup store is set up for.
inline constexpr std::int16_t kStoreElements = 5000;

// Hands the memory pool beyond 16,384 bytes to the newsgroup store,
// state.store, set up for elements up to kStoreElements; true when it is. A
// pool that cannot be shrunk shows "Unable to use Setmem" on row 22 and
// returns false: the run then ends with status 1 and nothing to release. A
// store that cannot be set up throws a service Failure for element
// kStoreElements.
bool SetUpStore(ProgramState& state);

}  // namespace grpaudit

#pragma once

#include <cstdint>

namespace grpaudit {

struct ProgramState;

// The number of names the newsgroup store is set up for.
inline constexpr std::int16_t kStoreElements = 5000;

// Hands the memory pool beyond 16,384 bytes to the newsgroup store,
// state.store, set up for elements up to kStoreElements. A pool that cannot
// be shrunk throws a service Failure whose line, on row 22, is "Unable to
// use Setmem"; a store that cannot be set up throws a service Failure with
// its status for element kStoreElements. Either way nothing is left to
// release.
void SetUpStore(ProgramState& state);

}  // namespace grpaudit

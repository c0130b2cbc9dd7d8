#pragma once

namespace grpaudit {

struct ProgramState;

// Hands the memory pool beyond 16,384 bytes to the newsgroup store (store 1)
// and sets it up for indexes up to 5,000. Returns only when the store is
// ready. A pool that cannot be shrunk ends the run with "Unable to use
// Setmem" on row 22 and nothing released; a store that cannot be set up ends
// through FinishFailure with ECode and Element 5000. Both end with status 1.
void SetUpStore(ProgramState& state);

}  // namespace grpaudit

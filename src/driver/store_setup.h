#pragma once

namespace grpaudit {

struct ProgramState;

// Hands the memory pool beyond 16,384 bytes to the newsgroup store and sets
// it up for indexes up to 5,000. On failure it ends the run itself.
void SetUpStore(ProgramState& state);

}  // namespace grpaudit

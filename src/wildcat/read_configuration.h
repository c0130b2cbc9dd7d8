#pragma once

namespace grpaudit {

struct ProgramState;

// The configuration phase: finds MAKEWILD.DAT and takes the board's name and
// limits from it. Returns only when it succeeded.
void ReadConfiguration(ProgramState& state);

}  // namespace grpaudit

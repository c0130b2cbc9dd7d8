#pragma once

namespace grpaudit {

struct ProgramState;

// Finds MAKEWILD.DAT: in the WCHOME directory, then in the current
// directory, then along PATH. Leaves its path in makewildPath and errorText
// empty. When it is nowhere, errorText says so and the run ends through
// ErrorTrap; ECode then holds what the last service left (258 when the PATH
// search found nothing).
void LocateMakewild(ProgramState& state);

}  // namespace grpaudit

#pragma once

namespace grpaudit {

struct ProgramState;

// Cuts groupListText at its commas and hands each piece, blanks (and only
// blanks) trimmed from both ends, to FindOrAddGroup through candidateName,
// left to right; empty pieces are skipped. Each name handed on turns the
// spinner one step (spinnerChars at page screenPage, spinnerRow,
// spinnerColumn). groupListText is empty afterwards.
void SplitGroupList(ProgramState& state);

}  // namespace grpaudit

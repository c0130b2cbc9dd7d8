#pragma once

namespace grpaudit {

struct ProgramState;

// The report phase: writes GRPAUDIT.RPT in the current directory. Returns
// only when the report is complete.
void WriteReport(ProgramState& state);

}  // namespace grpaudit

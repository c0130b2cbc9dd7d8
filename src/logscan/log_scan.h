#pragma once

namespace grpaudit {

struct ProgramState;

// The log phase: reads the log named by logPath and collects every distinct
// newsgroup reported missing. Returns only when the whole log was read.
void ScanLog(ProgramState& state);

}  // namespace grpaudit

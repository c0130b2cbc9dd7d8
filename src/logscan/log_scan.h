#pragma once

namespace grpaudit {

struct ProgramState;

// The log phase: reads the log named by logPath (DOS form) from its first line
// to its end and hands every name of every counting line to FindOrAddGroup,
// turning the spinner once per name. errorText names the log while it runs
// and is empty again when it returns. The log cannot be opened or read:
// dos::PlatformFailure with its failure number (a name with wildcards 53,
// another drive than C: 68).
void ScanLog(ProgramState& state);

}  // namespace grpaudit

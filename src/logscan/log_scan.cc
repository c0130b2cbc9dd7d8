#include "logscan/log_scan.h"

#include "driver/program_state.h"

namespace grpaudit {

// Placeholder until the log is read.
void ScanLog(ProgramState& state) {
  state.Element = 1;
  state.groupCount = 0;
}

}  // namespace grpaudit

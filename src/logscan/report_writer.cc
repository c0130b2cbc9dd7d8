#include "logscan/report_writer.h"

#include "driver/program_state.h"

namespace grpaudit {

// Placeholder until the report is written.
void WriteReport(ProgramState&) {}

}  // namespace grpaudit

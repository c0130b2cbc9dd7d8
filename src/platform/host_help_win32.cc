#include "platform/host_help.h"

namespace grpaudit::platform {

std::string_view HostHelpSwitch() { return "/?"; }

// The zip holds the manual as HTML, beside the program.
std::string_view ManualReference() { return "grpaudit.html beside grpaudit.exe"; }

}  // namespace grpaudit::platform

/*
 * Supplies the POSIX help answers as views of string literals, valid for the whole run.
 */
#include "platform/host_help.h"

namespace grpaudit::platform {

std::string_view HostHelpSwitch() { return ""; }

std::string_view ManualReference() { return "man grpaudit"; }

}  // namespace grpaudit::platform

/*
 * Gives the fixed POSIX help answers as views of literals, which never dangle.
 */
#include "platform/host_help.h"

namespace grpaudit::dos {

std::string_view HostHelpSwitch() { return ""; }

std::string_view ManualReference() { return "man grpaudit"; }

}  // namespace grpaudit::dos

#pragma once

#include <string_view>

namespace grpaudit {

class GroupCollection;
class Spinner;

// Cuts `list` at its commas and hands each piece, blanks (and only blanks)
// trimmed from both ends, to `groups`, left to right; empty pieces are
// skipped. Each name handed on turns `spinner` one step, before its look-up.
void SplitGroupList(std::string_view list, GroupCollection& groups, Spinner& spinner);

}  // namespace grpaudit

#pragma once
// The text that makes a line of the log count, and the pair of its bytes
// by which a search finds where it may begin.

#include <string_view>

#include "logscan/block_search.h"

namespace grpaudit {

// The text with which wcGATE reports the names before it as missing.
inline constexpr std::string_view kNotExistMarker = " do(es) not exist in ";

// The marker's '(' and, ten bytes on, its 'x': a pair that no byte value
// repeated can give and that ordinary text seldom holds.
inline constexpr BytePair kMarkerPair{kNotExistMarker.find('('), '(', kNotExistMarker.find('x'),
                                      'x'};
static_assert(kMarkerPair.secondOffset < 16);

}  // namespace grpaudit

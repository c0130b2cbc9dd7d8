#pragma once
// Colour pairs by role, as requested of ApplyColors (which maps them for the
// display) or set directly.

#include <cstdint>

namespace grpaudit {

struct ColorPair {
  std::int16_t fore;
  std::int16_t back;
};

inline constexpr ColorPair kRunningColors{15, 0};  // a phase at work
inline constexpr ColorPair kDoneColors{11, 0};     // a phase finished
inline constexpr ColorPair kFrameColors{7, 0};     // frame and titles
inline constexpr ColorPair kHelpColors{15, 0};     // the help text, set directly
inline constexpr ColorPair kNormalColors{7, 0};    // light grey on black, set directly

}  // namespace grpaudit

#pragma once
// Where things sit on the 80-column screen. The frame takes columns 1 and
// 79; column 80 is never drawn, so that writing the last cell of a row can
// never scroll a terminal.

namespace grpaudit {

inline constexpr int kFrameLeft = 1;
inline constexpr int kFrameRight = 79;
inline constexpr int kInsideLeft = 2;  // first column inside the frame
inline constexpr int kCenterColumn = 40;

}  // namespace grpaudit

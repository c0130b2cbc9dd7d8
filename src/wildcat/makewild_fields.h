#pragma once
// The two kinds of field in the MAKEWILD.DAT block, addressed by 1-based
// position (file offset + 1). Positions lie inside the block.

#include <cstdint>
#include <string>
#include <string_view>

namespace grpaudit {

// A length byte at `position` and the characters after it, as stored, when
// the length is 1 to `maxLength`; an empty or over-long field gives an empty
// text, never a cut one.
std::string ReadCountedField(std::string_view block, int position, int maxLength);

// The little-endian unsigned 16-bit value at `position`.
std::int32_t ReadWordField(std::string_view block, int position);

}  // namespace grpaudit

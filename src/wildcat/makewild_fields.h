#pragma once
// The two kinds of field in the MAKEWILD.DAT block (state.makewildBlock),
// addressed by 1-based position (file offset + 1). Positions lie inside the
// block, which is always its full 1280 characters long.

namespace grpaudit {

struct ProgramState;

// A length byte at fieldPosition and the characters after it. fieldText gets
// those characters as stored when the length is 1 to fieldMaxLength; an empty
// or over-long field gives an empty fieldText, never a cut one.
void ReadCountedField(ProgramState& state);

// The little-endian unsigned 16-bit value at fieldPosition, into fieldValue.
void ReadWordField(ProgramState& state);

}  // namespace grpaudit

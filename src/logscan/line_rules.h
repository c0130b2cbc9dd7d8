#pragma once
// The line rules of a wcGATE log, in one place.
//
// - A CR ends a line, and an LF right after that CR goes with it. "Right
//   after" means the next byte of the file: an LF takes its CR's line end
//   only when nothing, not even a NUL, stands between them.
// - Any other LF is a character of the line, and so is a CR right after
//   such an LF; the next CR ends the line.
// - NULs are not part of a line's text: they are dropped before characters
//   are counted or the marker is looked for. They still stand between two
//   bytes for the rules above.
// - The input ends at the first Ctrl-Z or at the end of the file; a last
//   line without a CR still counts.
// - A line counts when the first occurrence of the marker in its text
//   begins at character 5 or later (counted from 1). Its list is its text
//   from character 3 up to and including the marker's leading blank.
//
// The line scanner (line_scanner.h) applies them; the reader only passes
// over lines that cannot count, and finds where whole lines end with
// LastSureLineEnd.

#include <cstddef>
#include <string_view>

#include "logscan/block_search.h"

namespace grpaudit {

inline constexpr char kCR = '\r';
inline constexpr char kLF = '\n';
inline constexpr char kNul = '\0';
inline constexpr char kCtrlZ = '\x1A';

// The text with which wcGATE reports the names before it as missing.
inline constexpr std::string_view kNotExistMarker = " do(es) not exist in ";

// Offsets into a line's text (from 0): where its list begins, and the first
// place where a marker that makes it count may begin.
inline constexpr std::size_t kListOffset = 2;
inline constexpr std::size_t kFirstMarkerOffset = 4;

// The marker's '(' and, ten bytes on, its 'x': a pair that no byte value
// repeated can give and that ordinary text seldom holds.
inline constexpr BytePair kMarkerPair{kNotExistMarker.find('('), '(', kNotExistMarker.find('x'),
                                      'x'};
static_assert(kMarkerPair.secondOffset < 16);

// What a line that cannot count lacks: a NUL, a Ctrl-Z and a place where
// the marker may begin. The lines before the first of them are passed over.
inline constexpr AnyOrPair kMayCount{{kNul, kCtrlZ, kNul}, kMarkerPair};
// Within a line, the CRs too.
inline constexpr AnyOrPair kInLine{{kNul, kCtrlZ, kCR}, kMarkerPair};
// Within a line's text, which holds no NUL once they are squeezed out: the
// marker alone.
inline constexpr AnyOrPair kMarkerOnly{{kNul, kNul, kNul}, kMarkerPair};

// Whether the CR at `cr` ends its line: whether the byte before it is not an
// LF. For a CR at `start`, `lfBefore` tells whether the byte before was an
// LF of the line.
inline bool EndsLine(const char* data, std::size_t cr, std::size_t start, bool lfBefore) {
  return cr > start ? data[cr - 1] != kLF : !lfBefore;
}

// The last CR in [from, to) of `data` that surely ends a line, whatever came
// before, where a line began at `lineStart` (at or before `from`): one at
// `lineStart`, or one whose byte before is not an LF. Gives `to` when there
// is none. A CR right after an LF may or may not end its line: that depends
// on what came before.
std::size_t LastSureLineEnd(const char* data, std::size_t lineStart, std::size_t from,
                            std::size_t to);

}  // namespace grpaudit

#pragma once
// Splits keyboard input into key presses. A terminal sends a function or
// cursor key as an escape sequence and a non-ASCII character as several
// bytes; each of those is one key press, and a countdown must take exactly
// one, leaving whatever was typed after it for the shell.

#include <functional>

namespace grpaudit {

// Hands out the next input byte (0-255), waiting up to `waitMs`
// milliseconds for it; -1 when none arrives in time.
using NextInputByte = std::function<int(int waitMs)>;

// How long the rest of a key's bytes may take to arrive once its first byte
// is there; a lone Escape key waits this long before it counts as one key.
inline constexpr int kKeySequenceWaitMs = 50;

// Reads the bytes of one key press from `next`: a lone byte, an escape
// sequence (CSI, SS3, or Escape before another key, as Alt sends), or with
// `utf8` one multi-byte character. Never waits for a first byte. Returns the
// number of bytes read; 0 when no key was waiting.
int ReadOneKey(const NextInputByte& next, bool utf8);

}  // namespace grpaudit

#include "terminal/key_reader.h"

namespace grpaudit {
namespace {

constexpr int kEscape = 0x1B;

// ECMA-48: parameter and intermediate bytes, then one final byte.
bool IsParameterOrIntermediate(int b) { return b >= 0x20 && b <= 0x3F; }

// The continuation bytes a UTF-8 lead byte announces; 0 for any other byte.
int ContinuationBytes(int b) {
  if (b >= 0xC2 && b <= 0xDF) return 1;
  if (b >= 0xE0 && b <= 0xEF) return 2;
  if (b >= 0xF0 && b <= 0xF4) return 3;
  return 0;
}

class Taker {
 public:
  explicit Taker(const NextInputByte& next) : next_(next) {}
  // The next byte of the key in hand, or -1 when the key has ended there.
  int More() {
    const int b = next_(kKeySequenceWaitMs);
    if (b >= 0) ++taken_;
    return b;
  }
  int First() {
    const int b = next_(0);
    if (b >= 0) ++taken_;
    return b;
  }
  void Continuations(int lead, bool utf8) {
    if (!utf8) return;
    for (int n = ContinuationBytes(lead); n > 0; --n) {
      if (More() < 0) return;
    }
  }
  // After the introducer: parameters and intermediates up to the final byte.
  void ControlSequence() {
    for (int b = More(); b >= 0 && IsParameterOrIntermediate(b); b = More()) {
    }
  }
  int Taken() const { return taken_; }

 private:
  const NextInputByte& next_;
  int taken_ = 0;
};

}  // namespace

int ReadOneKey(const NextInputByte& next, bool utf8) {
  Taker key(next);
  const int first = key.First();
  if (first < 0) return 0;
  if (first != kEscape) {
    key.Continuations(first, utf8);
    return key.Taken();
  }
  const int second = key.More();
  if (second == '[') {
    // The Linux console sends F1-F5 as ESC [ [ and one letter.
    const int third = key.More();
    if (third == '[') {
      key.More();
    } else if (third >= 0 && IsParameterOrIntermediate(third)) {
      key.ControlSequence();
    }
  } else if (second == 'O') {
    key.ControlSequence();
  } else if (second >= 0) {
    key.Continuations(second, utf8);  // Alt with a key
  }
  return key.Taken();
}

}  // namespace grpaudit

#pragma once
// The program's dynamic-memory pool. A host with virtual memory has no such
// pool, so here it is a size in bytes that the setting GRPAUDIT_MEMORY gives
// (default 1,064,944); the store set-up takes everything beyond 16,384 bytes
// of it. Nothing is allocated: the store obtains its own block.

#include <cstdint>

namespace grpaudit {
namespace platform {
class Platform;
}

namespace dos {

inline constexpr std::int32_t kDefaultPoolBytes = 1064944;

class MemoryPool {
 public:
  // Reads GRPAUDIT_MEMORY through `platform`: decimal digits only, leading
  // zeros allowed, a number beyond 32 bits taken as 2,147,483,647; unset or
  // empty gives the default. Any other value makes a pool that honours no
  // change.
  explicit MemoryPool(platform::Platform& platform);

  // The pool's size in bytes.
  std::int32_t Size() const { return size_; }

  // Grows the pool by `delta` bytes (shrinks it when negative) and reports
  // the size afterwards. A change that would take the size below 0 or beyond
  // 32 bits is not honoured: the size stays as it was.
  std::int32_t Change(std::int32_t delta);

 private:
  std::int32_t size_ = 0;
  bool usable_ = false;
};

}  // namespace dos
}  // namespace grpaudit

#include "dos/memory_pool.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace grpaudit::dos {
namespace {

constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();

// The setting's value in bytes, or nullopt when it is not a plain number.
// A number beyond 32 bits is taken as the largest pool: the store refuses
// every size above its one block alike, however many digits it has.
std::optional<std::int32_t> ParseBytes(const std::string& text) {
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min<std::int64_t>(value * 10 + (c - '0'), kMaxSize);
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

MemoryPool::MemoryPool(platform::Platform& platform) {
  const std::optional<std::string> setting = platform.GetEnv("GRPAUDIT_MEMORY");
  if (!setting || setting->empty()) {
    size_ = kDefaultPoolBytes;
    usable_ = true;
  } else if (const std::optional<std::int32_t> bytes = ParseBytes(*setting)) {
    size_ = *bytes;
    usable_ = true;
  }
}

std::int32_t MemoryPool::Change(std::int32_t delta) {
  const std::int64_t wanted = static_cast<std::int64_t>(size_) + delta;
  if (usable_ && wanted >= 0 && wanted <= kMaxSize) size_ = static_cast<std::int32_t>(wanted);
  return size_;
}

}  // namespace grpaudit::dos

#include "dos/memory_pool.h"

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace grpaudit::dos {
namespace {

constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();

// The setting's value in bytes, or nullopt when it is not a plain number
// that fits.
std::optional<std::int32_t> ParseBytes(const std::string& text) {
  // Leading zeros change nothing, however many there are; only the digits
  // after them count towards the length that can still fit.
  const std::size_t first = text.find_first_not_of('0');
  const std::string_view digits =
      first == std::string::npos ? std::string_view("0") : std::string_view(text).substr(first);
  if (digits.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > kMaxSize) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

MemoryPool::MemoryPool(Platform& platform) {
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

/*
 * Draws one unsigned after another from std::random_device until the buffer is full.
 */
#include "platform/random_bytes.h"

#include <cstring>
#include <random>

namespace grpaudit::platform {

void FillRandomFromLibrary(void* data, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(data);
  std::random_device device;
  while (size > 0) {
    const unsigned value = device();
    // The last piece may be short: 10 bytes go as 4, 4, 2.
    const std::size_t piece = size < sizeof value ? size : sizeof value;
    std::memcpy(bytes, &value, piece);
    bytes += piece;
    size -= piece;
  }
}

}  // namespace grpaudit::platform

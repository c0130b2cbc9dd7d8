#include <sys/random.h>

#include <cerrno>

#include "platform/random_bytes.h"

namespace grpaudit::platform {

// One getrandom for the lot: a std::random_device asks CPUID at its start
// and RDSEED for every four bytes, and in a virtual machine each of those
// traps.
void FillRandom(void* data, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ssize_t got = ::getrandom(bytes, size, GRND_NONBLOCK);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // no getrandom, or its pool not ready yet
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  if (size > 0) FillRandomFromLibrary(bytes, size);
}

}  // namespace grpaudit::platform

#include "platform/random_bytes.h"

namespace grpaudit::dos {

void FillRandom(void* data, std::size_t size) { FillRandomFromLibrary(data, size); }

}  // namespace grpaudit::dos

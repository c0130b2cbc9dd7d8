/*
 * On Windows, FillRandom passes every request on to the library's source.
 */
#include "platform/random_bytes.h"

namespace grpaudit::platform {

void FillRandom(void* data, std::size_t size) { FillRandomFromLibrary(data, size); }

}  // namespace grpaudit::platform

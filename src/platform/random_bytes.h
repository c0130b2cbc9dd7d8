#pragma once
// Unpredictable bytes, for what input must not steer or guess: the index's
// hash keys and the report's temporary names. One call fills the whole
// buffer.

#include <cstddef>

namespace grpaudit::platform {

// From the host's own source where it has one; else FillRandomFromLibrary.
void FillRandom(void* data, std::size_t size);

// From the C++ library's std::random_device, four bytes a call.
void FillRandomFromLibrary(void* data, std::size_t size);

}  // namespace grpaudit::platform

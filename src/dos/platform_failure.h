#pragma once
// A failing platform operation that enters the error trap. It carries the
// failure number that the error screen shows (53 file not found, 61 disk
// full, 70 permission denied, ...). Thrown by the text-file operations; the
// driver's armed trap catches it.

#include <cstdint>

namespace grpaudit::dos {

struct PlatformFailure {
  std::int16_t number;
};

}  // namespace grpaudit::dos

#pragma once
// Records the largest single allocation made through operator new, for tests
// that show a piece of work holds no copy of a large input. Linked into a test
// executable, it replaces the global operator new and delete.

#include <cstddef>

namespace grpaudit::testing {

void ResetLargestAllocation();
std::size_t LargestAllocation();

}  // namespace grpaudit::testing

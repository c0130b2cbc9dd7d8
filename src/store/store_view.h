#pragma once
// Diagnostic, read-only access to a store's slot and block, for tests that
// check the byte layout. The program itself never calls it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace grpaudit {

struct StoreView {
  std::uint16_t blockUnits = 0;
  std::uint16_t slotCount = 0;
  std::size_t heapStart = 0;  // byte offset of chunk 0 in `block`
  std::span<const std::uint8_t> block;
};

// The slot of `storeNumber`; nullopt when the number is outside 0 to 19 or
// the slot has no block. The view is valid until the store changes state.
std::optional<StoreView> ViewStore(std::int16_t storeNumber);

}  // namespace grpaudit

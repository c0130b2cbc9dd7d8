#pragma once
// The store module's process-wide table of 20 slots. Only the store's own
// routines touch it; tests read it through store_view.h.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "store/block_layout.h"

namespace grpaudit::store {

inline constexpr int kStoreSlots = 20;

struct StoreSlot {
  std::uint16_t blockUnits = 0;  // block size in 16-byte units; 0: no block
  std::uint16_t slotCount = 0;   // elements (highest index + 1); 0: not usable
  std::unique_ptr<std::uint8_t[]> block;
  std::size_t heapStart = 0;  // byte offset of the first chunk in `block`

  BlockView View() const { return BlockView(block.get(), heapStart); }
};

// The slot of `storeNumber`, or nullptr when it is outside 0 to 19.
StoreSlot* FindSlot(std::int16_t storeNumber);

}  // namespace grpaudit::store

/*
 * Hands out pointers into one static table, so equal store numbers reach the same slot.
 */
#include "store/store_table.h"

#include <array>

namespace grpaudit::store {

StoreSlot* FindSlot(std::int16_t storeNumber) {
  static std::array<StoreSlot, kStoreSlots> table;
  if (storeNumber < 0 || storeNumber >= kStoreSlots) return nullptr;
  return &table[static_cast<std::size_t>(storeNumber)];
}

}  // namespace grpaudit::store

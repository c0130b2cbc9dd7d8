/*
 * Looks up a slot and, when it has a block, pairs its figures with a span over the live bytes,
 * blockUnits * 16 long, copying nothing.
 */
#include "store/store_view.h"

#include "store/block_layout.h"
#include "store/store_table.h"

namespace grpaudit {

std::optional<StoreView> ViewStore(std::int16_t storeNumber) {
  const store::StoreSlot* slot = store::FindSlot(storeNumber);
  if (slot == nullptr || slot->blockUnits == 0) return std::nullopt;
  return StoreView{slot->blockUnits,
                   slot->slotCount,
                   slot->heapStart,
                   {slot->block.get(), slot->blockUnits * store::kParagraph}};
}

}  // namespace grpaudit

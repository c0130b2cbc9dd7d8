#include "store/block_layout.h"

namespace grpaudit::store {

std::uint16_t BlockView::LinkTo(std::size_t chunkNumber) const {
  // The division is exact because heapStart_ is a multiple of 16: heapStart_ 512 puts chunk 1 at
  // paragraph 66048 / 16 = 4128.
  return static_cast<std::uint16_t>((heapStart_ + chunkNumber * kChunkSize) / kParagraph);
}

}  // namespace grpaudit::store

/*
 * Turns element and chunk numbers into byte positions in a block, and moves descriptors between
 * memory and their packed form without checking any index.
 */
#include "store/block_layout.h"

namespace grpaudit::store {

Descriptor BlockView::ReadDescriptor(std::size_t index) const {
  const std::uint8_t* at = block_ + index * kDescriptorSize;
  return Descriptor{at[0], LoadWord(at + 1), LoadWord(at + 3)};
}

void BlockView::WriteDescriptor(std::size_t index, const Descriptor& descriptor) const {
  std::uint8_t* at = block_ + index * kDescriptorSize;
  at[0] = descriptor.chunk;
  StoreWord(at + 1, descriptor.offset);
  StoreWord(at + 3, descriptor.length);
}

std::uint16_t BlockView::LinkTo(std::size_t chunkNumber) const {
  // The division is exact because heapStart_ is a multiple of 16: heapStart_ 512 puts chunk 1 at
  // paragraph 66048 / 16 = 4128.
  return static_cast<std::uint16_t>((heapStart_ + chunkNumber * kChunkSize) / kParagraph);
}

}  // namespace grpaudit::store

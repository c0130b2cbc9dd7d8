#pragma once
// What one store holds: its block, and where the parts of the block lie.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "store/block_layout.h"

namespace grpaudit::store {

struct StoreSlot {
  std::uint16_t blockUnits = 0;  // block size in 16-byte units; 0: no block
  std::uint16_t slotCount = 0;   // elements (highest index + 1); 0: not usable
  struct Release {
    void operator()(std::uint8_t* block) const { std::free(block); }
  };
  std::unique_ptr<std::uint8_t[], Release> block;  // from calloc
  std::size_t heapStart = 0;                       // byte offset of the first chunk in `block`
  std::uint16_t chunkCount = 0;                    // chunks the heap is cut into
  std::uint16_t chunksLaidOut = 0;                 // the first of them, which the chain links

  BlockView View() const { return BlockView(block.get(), heapStart); }
};

}  // namespace grpaudit::store

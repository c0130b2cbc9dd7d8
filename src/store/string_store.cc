#include "store/string_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "store/block_layout.h"
#include "store/store_slot.h"

namespace grpaudit {
namespace {

// 65535 - 10 - 3 - 1 = 65521; the last 1 is there because a chunk is taken only when its free
// bytes exceed the record's size.
static_assert(kLongestElement ==
              store::kFullChunkEnd - store::kChunkHeaderSize - store::kRecordHeaderSize - 1);
static_assert(kHighestIndexAllowed == store::kMaxSlotCount - 1);
static_assert(kLargestBudget == store::kMaxBlockUnits * store::kParagraph);

using store::BlockView;
using store::Descriptor;
using store::StoreSlot;

std::uint8_t* NextChunk(const BlockView& view, const std::uint8_t* chunk) {
  const std::uint16_t link = store::LoadWord(chunk + store::kNextChunkField);
  return link == 0 ? nullptr : view.Linked(link);
}

std::size_t FreeBytes(const std::uint8_t* chunk) {
  return store::LoadWord(chunk + store::kFreeBytesField);
}

void ReleaseBlock(StoreSlot& slot) {
  // Ordinary process memory is always taken back, so a release never fails.
  slot = StoreSlot{};
}

// Writes the header of the first chunk not laid out yet and links it to
// the one before it; returns it. Chunks are laid out as the puts reach them,
// in order, so that a store that holds little touches little of its block:
// a chunk not laid out yet is empty, and comes after every laid-out one, so
// first fit and compaction find what they would have found had all been
// laid out at set-up.
std::uint8_t* LayOutNextChunk(StoreSlot& slot) {
  const BlockView view = slot.View();
  const std::size_t n = slot.chunksLaidOut++;
  const std::size_t heapSize = slot.blockUnits * store::kParagraph - slot.heapStart;
  const std::size_t size = std::min(heapSize - n * store::kChunkSize, store::kChunkSize);
  const auto end =
      size == store::kChunkSize ? store::kFullChunkEnd : static_cast<std::uint16_t>(size);
  std::uint8_t* chunk = view.Chunk(n);
  store::StoreWord(chunk + store::kEndOffsetField, end);
  store::StoreWord(chunk + store::kFreeBytesField,
                   static_cast<std::uint16_t>(end - store::kChunkHeaderSize));
  store::StoreWord(chunk + store::kNextChunkField, 0);
  store::StoreWord(chunk + store::kPreviousChunkField, n == 0 ? 0 : view.LinkTo(n - 1));
  chunk[store::kReleasedFlagField] = 0;
  if (n > 0) store::StoreWord(view.Chunk(n - 1) + store::kNextChunkField, view.LinkTo(n));
  return chunk;
}

// Function 1 on `slot`; returns the status, and on success the heap's free
// bytes. A slot that is already set up is released first, so a second set-up
// replaces the store.
StoreControlResult SetUp(StoreSlot& slot, std::int32_t budget, std::int16_t count) {
  ReleaseBlock(slot);
  const std::int64_t units = (static_cast<std::int64_t>(budget) + 15) / 16;
  if (budget < 0 || units > store::kMaxBlockUnits) return {7};

  const std::size_t blockSize = static_cast<std::size_t>(units) * store::kParagraph;
  // Zeroed as it comes: a large block is fresh pages from the system, which
  // are zero already and are touched only as the store fills.
  slot.block.reset(static_cast<std::uint8_t*>(std::calloc(blockSize, 1)));
  if (!slot.block) return {1};
  slot.blockUnits = static_cast<std::uint16_t>(units);

  // From here a failure keeps the block (function 5 gives it back) but leaves
  // slotCount 0, so nothing stores into a table that was never laid out.
  if (count < 0 || count >= store::kMaxSlotCount) return {7};
  const std::size_t slotCount = static_cast<std::size_t>(count) + 1;
  const std::size_t tableAndWork = slotCount * store::kDescriptorSize + store::kWorkAreaSize;
  if (tableAndWork >= static_cast<std::size_t>(budget)) return {7};

  // The table and work area are clear, and one word past them.
  const std::size_t cleared = (tableAndWork / 2 + 1) * 2;
  const std::size_t heapStart =
      (cleared + store::kParagraph - 1) / store::kParagraph * store::kParagraph;
  const std::size_t heapSize = blockSize - heapStart;
  if (heapSize < store::kChunkHeaderSize) return {7};

  slot.heapStart = heapStart;
  const std::size_t fullChunks = heapSize / store::kChunkSize;
  const std::size_t rest = heapSize % store::kChunkSize;
  slot.chunkCount = static_cast<std::uint16_t>(fullChunks + (rest > 0 ? 1 : 0));
  slot.chunksLaidOut = 0;
  LayOutNextChunk(slot);
  const auto freeTotal =
      static_cast<std::int32_t>(fullChunks * (store::kFullChunkEnd - store::kChunkHeaderSize) +
                                (rest > 0 ? rest - store::kChunkHeaderSize : 0));
  slot.slotCount = static_cast<std::uint16_t>(slotCount);
  return {0, freeTotal};
}

// The status of a put or get of `index`: 0 when the slot takes it.
std::int16_t CheckAccess(const StoreSlot& slot, std::int16_t index) {
  if (slot.slotCount == 0) return 3;
  // The cast makes a negative index large (-1 becomes 65535), so one comparison covers both ends.
  if (static_cast<std::uint16_t>(index) > slot.slotCount - 1) return 8;
  return 0;
}

void ReleaseRecord(const BlockView& view, std::size_t index, const Descriptor& descriptor) {
  std::uint8_t* record = view.Record(descriptor);
  record[store::kStateField] = store::kReleased;
  // The descriptor is cleared below, so the record has to carry its own length for Compact to step
  // over it.
  store::StoreWord(record + store::kOwnerField, descriptor.length);
  // Marks the chunk for Compact. Its freeBytes stays as it was, so the space is not reusable until
  // then.
  view.Chunk(descriptor.chunk)[store::kReleasedFlagField] = 1;
  view.WriteDescriptor(index, Descriptor{});
}

// Slides the in-use records of chunks that have released ones to the front,
// chunk by chunk, until one has more than `needed` free bytes.
std::uint8_t* Compact(const BlockView& view, std::size_t needed) {
  for (std::uint8_t* chunk = view.Chunk(0); chunk != nullptr; chunk = NextChunk(view, chunk)) {
    if (chunk[store::kReleasedFlagField] == 0) continue;
    const std::size_t end = store::LoadWord(chunk + store::kEndOffsetField);
    const std::size_t usedEnd = end - FreeBytes(chunk);
    std::size_t read = store::kChunkHeaderSize;
    std::size_t write = store::kChunkHeaderSize;
    while (read < usedEnd) {
      std::uint8_t* record = chunk + read;
      const std::uint16_t owner = store::LoadWord(record + store::kOwnerField);
      if (record[store::kStateField] == store::kReleased) {
        read += store::kRecordHeaderSize + owner;
        continue;
      }
      // An in-use record does not hold its length; owner word 35 leads to element 7, whose
      // descriptor does.
      const std::size_t index = owner / store::kDescriptorSize;
      Descriptor descriptor = view.ReadDescriptor(index);
      const std::size_t size = store::kRecordHeaderSize + descriptor.length;
      // Source and target overlap when the gap is shorter than the record, hence memmove.
      if (read != write) std::memmove(chunk + write, record, size);
      // Records stay in their chunk, so only the offset changes: behind a released 20-character
      // record, one at 33 moves to 10 and gets offset 13.
      descriptor.offset = static_cast<std::uint16_t>(write + store::kRecordHeaderSize);
      view.WriteDescriptor(index, descriptor);
      read += size;
      write += size;
    }
    store::StoreWord(chunk + store::kFreeBytesField, static_cast<std::uint16_t>(end - write));
    if (end - write > needed) return chunk;
  }
  return nullptr;
}

// Appends behind the chunk's last record. The caller must have found more than text.size() + 3
// free bytes; in a fresh full chunk, 5 characters land at offset 13 and freeBytes drops from 65525
// to 65517.
void PlaceRecord(const BlockView& view, std::uint8_t* chunk, std::size_t index,
                 std::string_view text) {
  const std::size_t free = FreeBytes(chunk);
  const std::size_t start = store::LoadWord(chunk + store::kEndOffsetField) - free;
  const std::size_t needed = text.size() + store::kRecordHeaderSize;
  std::uint8_t* record = chunk + start;
  record[store::kStateField] = store::kInUse;
  store::StoreWord(record + store::kOwnerField,
                   static_cast<std::uint16_t>(index * store::kDescriptorSize));
  std::memcpy(record + store::kRecordHeaderSize, text.data(), text.size());
  store::StoreWord(chunk + store::kFreeBytesField, static_cast<std::uint16_t>(free - needed));
  view.WriteDescriptor(index,
                       Descriptor{static_cast<std::uint8_t>(view.ChunkNumber(chunk)),
                                  static_cast<std::uint16_t>(start + store::kRecordHeaderSize),
                                  static_cast<std::uint16_t>(text.size())});
}

}  // namespace

StoreControlResult StoreControl(StringStore& store, std::int16_t function, std::int32_t budget,
                                std::int16_t count) {
  const auto code = static_cast<std::uint16_t>(function);
  if (code < 1 || code > 8) return {-1};
  // Refused before SetUp runs, so the store keeps its contents; a set-up failing with 1 or 7 has
  // already released them.
  if (code == kStoreSetUp && budget == 0) return {6};
  if (code == kStoreSetUp) return SetUp(store.slot_, budget, count);
  if (code == kStoreReleaseAll) ReleaseBlock(store.slot_);
  return {0};  // the remaining codes have no work to do
}

std::int16_t StorePut(StringStore& store, std::int16_t index, std::string_view text) {
  if (const std::int16_t status = CheckAccess(store.slot_, index); status != 0) return status;
  const BlockView view = store.slot_.View();
  const auto element = static_cast<std::size_t>(index);
  const Descriptor old = view.ReadDescriptor(element);
  if (old.offset != 0) ReleaseRecord(view, element, old);
  if (text.empty()) return 0;

  const std::size_t needed = text.size() + store::kRecordHeaderSize;
  StoreSlot& slot = store.slot_;
  std::uint8_t* chunk = view.Chunk(0);
  while (chunk != nullptr && FreeBytes(chunk) <= needed) chunk = NextChunk(view, chunk);
  while (chunk == nullptr && slot.chunksLaidOut < slot.chunkCount) {
    chunk = LayOutNextChunk(slot);
    if (FreeBytes(chunk) <= needed) chunk = nullptr;
  }
  if (chunk == nullptr) chunk = Compact(view, needed);
  if (chunk == nullptr) return 10;
  PlaceRecord(view, chunk, element, text);
  return 0;
}

StoreFetch StoreGet(const StringStore& store, std::int16_t index, std::size_t width) {
  const StoreSlot& slot = store.Slot();
  if (const std::int16_t status = CheckAccess(slot, index); status != 0) return {status, 0, {}};
  const Descriptor descriptor = slot.View().ReadDescriptor(static_cast<std::size_t>(index));
  if (width == 0) return {0, descriptor.length, {}};
  const StoreText found = StoreGetInPlace(store, index, width);
  StoreFetch fetch{0, static_cast<std::int32_t>(found.text.size()), std::string(width, ' ')};
  found.text.copy(fetch.text.data(), found.text.size());
  return fetch;
}

StoreText StoreGetInPlace(const StringStore& store, std::int16_t index, std::size_t width) {
  const StoreSlot& slot = store.Slot();
  if (const std::int16_t status = CheckAccess(slot, index); status != 0) return {status, {}};
  const Descriptor descriptor = slot.View().ReadDescriptor(static_cast<std::size_t>(index));
  const std::size_t taken = std::min<std::size_t>(descriptor.length, width);
  if (taken == 0) return {0, {}};
  const auto* characters = reinterpret_cast<const char*>(slot.View().Characters(descriptor));
  return {0, std::string_view(characters, taken)};
}

}  // namespace grpaudit

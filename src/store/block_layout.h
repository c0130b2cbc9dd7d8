#pragma once
// The byte layout of one store's block, and small accessors for its parts.
//
// A block holds, in this order:
//   - the descriptor table: 5 bytes per element (chunk byte, offset word,
//     length word); element i's descriptor starts at byte i * 5. An element
//     without a value has an all-zero descriptor (offset 0 marks it);
//   - a 256-byte work area;
//   - the heap, from the first multiple of 16 at or after the cleared area,
//     cut into chunks of 65,536 bytes (the last one may be shorter).
// Each chunk starts with a 10-byte header (endOffset, freeBytes, nextChunk,
// previousChunk words, releasedFlag byte, one reserved byte). Records follow
// back to back from offset 10 up to endOffset - freeBytes: a state byte (0 in
// use, 1 released), an owner word (in use: the owning descriptor's position,
// index * 5; released: the record's character count), then the characters.
// Every word is 16-bit little-endian.
//
// Chunk links are paragraph numbers (16-byte units) counted from the block's
// start, so the block start is paragraph 0 and a nextChunk of 0 ends the
// chain; every block fits in 65,535 paragraphs.

#include <cstddef>
#include <cstdint>

namespace grpaudit::store {

inline constexpr std::size_t kDescriptorSize = 5;
inline constexpr std::size_t kWorkAreaSize = 256;
inline constexpr std::size_t kParagraph = 16;
inline constexpr std::size_t kChunkSize = 65536;
inline constexpr std::uint16_t kFullChunkEnd = 65535;
inline constexpr std::uint16_t kChunkHeaderSize = 10;
inline constexpr std::size_t kRecordHeaderSize = 3;
inline constexpr std::uint32_t kMaxBlockUnits = 65535;
inline constexpr int kMaxSlotCount = 13050;  // owner words (index * 5) stay 16-bit

// Chunk header fields (byte offsets within the chunk).
inline constexpr std::size_t kEndOffsetField = 0;
inline constexpr std::size_t kFreeBytesField = 2;
inline constexpr std::size_t kNextChunkField = 4;
inline constexpr std::size_t kPreviousChunkField = 6;
inline constexpr std::size_t kReleasedFlagField = 8;

// Record header fields (byte offsets from the record's start).
inline constexpr std::size_t kStateField = 0;
inline constexpr std::size_t kOwnerField = 1;
inline constexpr std::uint8_t kInUse = 0;
inline constexpr std::uint8_t kReleased = 1;

inline std::uint16_t LoadWord(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline void StoreWord(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

struct Descriptor {
  std::uint8_t chunk = 0;
  std::uint16_t offset = 0;  // 0: no value
  std::uint16_t length = 0;
};

// A view of one block (it owns nothing): `heapStart` is the heap's byte
// offset in `block`.
class BlockView {
 public:
  BlockView(std::uint8_t* block, std::size_t heapStart) : block_(block), heapStart_(heapStart) {}

  Descriptor ReadDescriptor(std::size_t index) const {
    const std::uint8_t* at = block_ + index * kDescriptorSize;
    return Descriptor{at[0], LoadWord(at + 1), LoadWord(at + 3)};
  }
  void WriteDescriptor(std::size_t index, const Descriptor& descriptor) const {
    std::uint8_t* at = block_ + index * kDescriptorSize;
    at[0] = descriptor.chunk;
    StoreWord(at + 1, descriptor.offset);
    StoreWord(at + 3, descriptor.length);
  }

  std::uint8_t* Chunk(std::size_t number) const {
    return block_ + heapStart_ + number * kChunkSize;
  }
  // The chunk that a link word names, and the link word naming a chunk.
  std::uint8_t* Linked(std::uint16_t paragraph) const { return block_ + paragraph * kParagraph; }
  std::uint16_t LinkTo(std::size_t chunkNumber) const;
  std::size_t ChunkNumber(const std::uint8_t* chunk) const {
    return static_cast<std::size_t>(chunk - block_ - heapStart_) / kChunkSize;
  }

  // The characters, and the record header 3 bytes before them, of an element
  // that holds a value.
  std::uint8_t* Characters(const Descriptor& descriptor) const {
    return Chunk(descriptor.chunk) + descriptor.offset;
  }
  std::uint8_t* Record(const Descriptor& descriptor) const {
    return Characters(descriptor) - kRecordHeaderSize;
  }

 private:
  std::uint8_t* block_;
  std::size_t heapStart_;
};

}  // namespace grpaudit::store

#pragma once
// The string array store: an array of strings kept in one block of ordinary
// process memory, laid out as a descriptor table, a 256-byte work area and a
// heap of 64 KiB chunks (block_layout.h). Its owner holds the StringStore;
// the routines take values and return a status (0 = success), or a result
// that carries one.
//
// Status values: -1 unknown function; 1 no block available; 3 store not set
// up; 6 budget 0; 7 bad element count, table too large for the budget, or a
// budget the store cannot handle (negative, over 1,048,560 bytes, or no room
// left for a chunk); 8 index out of range; 10 no room even after compaction.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/store_slot.h"

namespace grpaudit {

// The function codes of StoreControl that do work.
inline constexpr std::int16_t kStoreSetUp = 1;
inline constexpr std::int16_t kStoreReleaseAll = 5;

// The longest text an element can hold: a record and its header must leave a
// byte free in a chunk. A put of anything longer fails with 10 (or with the
// status of a store not set up or a bad index, which are checked first).
inline constexpr std::size_t kLongestElement = 65521;

// The most any store holds: its highest index, and the bytes of its block.
inline constexpr std::int16_t kHighestIndexAllowed = 13049;
inline constexpr std::int32_t kLargestBudget = 1048560;

class StringStore;

struct StoreControlResult {
  std::int16_t status = 0;
  // After a set-up that succeeded, the bytes the heap offers for records.
  std::int32_t budget = 0;
};

// function 1: sets up `store` with `count` + 1 elements (count 0 to 13,049)
// in a block of `budget` bytes, replacing what it held. function 5: releases
// the store. Codes 2-4 and 6-8 do nothing. The block goes back when the
// store is destroyed, too.
StoreControlResult StoreControl(StringStore& store, std::int16_t function, std::int32_t budget,
                                std::int16_t count);

// Stores `text` as element `index`, replacing any earlier value; an empty
// text leaves the element without a value, and so does a failure with 10.
// Records go first-fit into the chunks; space of replaced values is reclaimed
// by compaction only when no chunk has room.
std::int16_t StorePut(StringStore& store, std::int16_t index, std::string_view text);

struct StoreFetch {
  std::int16_t status = 0;
  // The characters taken, or the stored length when `width` is 0.
  std::int32_t length = 0;
  std::string text;  // `width` characters: the element's, cut or filled with blanks
};

// Element `index`, `width` characters wide.
StoreFetch StoreGet(const StringStore& store, std::int16_t index, std::size_t width);

struct StoreText {
  std::int16_t status = 0;
  std::string_view text;  // at most `width` characters of the element, where they lie
};

// Element `index` as StoreGet takes it (nothing when `width` is 0), but in
// place and without the blanks that would fill it to `width`: the text stays
// valid until the store is next changed (a put, a sort, a set-up or a release).
StoreText StoreGetInPlace(const StringStore& store, std::int16_t index, std::size_t width);

// One store. It starts without a block; it can be moved, not copied.
class StringStore {
 public:
  // The block and where its parts lie, read-only: for checks of its bytes.
  const store::StoreSlot& Slot() const { return slot_; }

 private:
  friend StoreControlResult StoreControl(StringStore&, std::int16_t, std::int32_t, std::int16_t);
  friend std::int16_t StorePut(StringStore&, std::int16_t, std::string_view);
  // store_sort.h
  friend std::int16_t StoreSort(StringStore&, std::int16_t, std::int16_t, std::int16_t,
                                std::int32_t);

  store::StoreSlot slot_;
};

}  // namespace grpaudit

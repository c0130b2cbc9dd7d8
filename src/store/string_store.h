#pragma once
// The string array store: numbered arrays of strings, each kept in one block
// of ordinary process memory laid out as a descriptor table, a 256-byte work
// area and a heap of 64 KiB chunks (block_layout.h). Service routines take
// every argument by reference and write their status into the last one
// (0 = success).
//
// Status values: -1 unknown function; 1 no block available; 3 bad store
// number or store not set up; 5 a block was refused on release (never, with
// process memory); 6 budget 0; 7 bad element count, table too large for the
// budget, or a budget the store cannot handle (negative, over 1,048,560 bytes,
// or no room left for a chunk); 8 index out of range; 10 no room even after
// compaction.

#include <cstddef>
#include <cstdint>
#include <string>

namespace grpaudit {

// The function codes of StoreControl that do work.
inline constexpr std::int16_t kStoreSetUp = 1;
inline constexpr std::int16_t kStoreReleaseAll = 5;

// The longest text an element can hold: a record and its header must leave a
// byte free in a chunk. A put of anything longer fails with 10 (or with the
// status of a bad store or index, which are checked first).
inline constexpr std::size_t kLongestElement = 65521;

// The most any store holds: its highest index, and the bytes of its block.
inline constexpr std::int16_t kHighestIndexAllowed = 13049;
inline constexpr std::int32_t kLargestBudget = 1048560;

// function 1: set up store `storeNumber` (0-19) with `count` + 1 elements
// (count 0 to 13,049) in a block of `budget` bytes; on success `budget`
// becomes the heap's free bytes. Setting up a store that is set up already
// replaces it. function 5: release every store. Codes 2-4 and 6-8 do nothing.
void StoreControl(std::int16_t& function, std::int16_t& storeNumber, std::int32_t& budget,
                  std::int16_t& count, std::int16_t& status);

// Stores `text` as element `index`, replacing any earlier value; an empty
// text leaves the element without a value, and so does a failure with 10.
// Records go first-fit into the chunks; space of replaced values is reclaimed
// by compaction only when no chunk has room.
void StorePut(std::int16_t& storeNumber, std::int16_t& index, std::string& text,
              std::int16_t& status);

// Copies element `index` into `buffer` in place (its length is the width),
// cut or filled with blanks. `length` receives the characters taken, or the
// stored length when the buffer is empty.
void StoreGet(std::int32_t& length, std::int16_t& storeNumber, std::int16_t& index,
              std::string& buffer, std::int16_t& status);

}  // namespace grpaudit

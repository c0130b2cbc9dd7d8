#pragma once
// The string array store: numbered arrays of strings, each kept in one block
// of ordinary process memory laid out as a descriptor table, a 256-byte work
// area and a heap of 64 KiB chunks. Service routines take every argument by
// reference and write their status into the last one (0 = success).
//
// Status values: -1 unknown function; 1 no block available; 3 bad store
// number or store not set up; 5 a block was refused on release; 6 budget 0;
// 7 bad element count, or table too large for the budget (or a budget the
// store cannot handle); 8 index out of range; 10 no room even after
// compaction.

#include <cstdint>
#include <string>

namespace grpaudit {

// function 1: set up store `storeNumber` with `count` + 1 elements in a block
// of `budget` bytes; on success `budget` becomes the heap's free bytes.
// function 5: release every store.
void StoreControl(std::int16_t& function, std::int16_t& storeNumber, std::int32_t& budget,
                  std::int16_t& count, std::int16_t& status);

// Stores `text` as element `index`, replacing any earlier value; an empty
// text leaves the element without a value.
void StorePut(std::int16_t& storeNumber, std::int16_t& index, std::string& text,
              std::int16_t& status);

// Copies element `index` into `buffer` in place (its length is the width),
// cut or filled with blanks. `length` receives the characters taken, or the
// stored length when the buffer is empty.
void StoreGet(std::int32_t& length, std::int16_t& storeNumber, std::int16_t& index,
              std::string& buffer, std::int16_t& status);

}  // namespace grpaudit

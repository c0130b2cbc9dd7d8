#pragma once
// Sorting a store's elements by a key taken from each string. Only the
// 5-byte descriptors move (and the owner words of their records follow);
// the characters stay where they are.

#include <cstdint>

#include "store/string_store.h"

namespace grpaudit {

inline constexpr std::int16_t kSortAscending = 1;
inline constexpr std::int16_t kSortDescending = 2;

// Sorts elements 1 to `last` of `store`. The key of an element starts at
// character `keyColumn` (1 = the first; 0 counts as 1) and holds at most
// `keyLength` characters (0 = to the end); an element without a value, or
// shorter than keyColumn, has an empty key. Keys compare as unsigned bytes, a
// prefix before its extensions. `order` kSortDescending sorts descending, any
// other value ascending. Equal keys end in an order fixed by the partition
// steps (not stable).
// Status: 0 sorted; 3 store without a block; 8 `last` above the store's
// highest index (nothing changes).
std::int16_t StoreSort(StringStore& store, std::int16_t last, std::int16_t order,
                       std::int16_t keyColumn, std::int32_t keyLength);

}  // namespace grpaudit

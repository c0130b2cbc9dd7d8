// Sequences of store operations (set-up, release and the other function
// codes, puts, fetches, sorts) decoded from the input and checked against a
// model: for each of a few stores, whether it has a block, how many elements
// it takes and the value of each. After every operation the status
// must be the one the store's contract names, the touched store's byte layout
// must hold, and the values must be the model's.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "store/store_sort.h"
#include "store/string_store.h"
#include "store_checks.h"

namespace grpaudit::fuzz {
namespace {

using testing::BlockBytes;
using testing::ChunkEnds;
using testing::ChunkFacts;
using testing::LayoutHolds;
using testing::StoredValue;

// Number of stores under test, not of elements: `model` and `stores` are both indexed 0 to 2 by
// the same store number.
constexpr int kSlots = 3;
// Counts element 0 as well, so the largest count a set-up accepts is 13,049.
constexpr int kMaxSlotCount = 13050;
// Blocks are measured in 16-byte units, which puts the largest block at 65,535 * 16 = 1,048,560
// bytes.
constexpr std::int64_t kMaxBlockUnits = 65535;
// What a full 64K chunk offers: 65,535 less 10 bytes of overhead, or 65,525.
constexpr std::int64_t kFullChunkFree = 65535 - 10;

// A store can have a block and still take no puts: a set-up refused late leaves `block` true and
// `slotCount` 0. An element without a value has no entry in `values`, so empty and never put look
// the same.
struct ModelStore {
  bool block = false;
  int slotCount = 0;  // 0: takes no puts
  std::map<int, std::string> values;
};

// Global state that outlives one input; the entry point empties it at the start and, with
// `stores`, at the end.
std::array<ModelStore, kSlots> model;
std::array<StringStore, kSlots> stores;

// Offset in the block where the heap begins, after 5 bytes per element and 256 more. The sum goes
// up to the next even number, always by at least 1, then to a multiple of 16. For one element:
// 261, 262, 272.
std::int64_t HeapStart(std::int64_t slotCount) {
  const std::int64_t tableAndWork = slotCount * 5 + 256;
  return ((tableAndWork / 2 + 1) * 2 + 15) / 16 * 16;
}

std::string ValueOf(const ModelStore& store, int index) {
  const auto it = store.values.find(index);
  return it == store.values.end() ? std::string() : it->second;
}

// The layout of `number`, and the value of `index` as the model has it (of
// every element when `index` is -1).
void CheckStore(int number, int index = -1) {
  const ModelStore& store = model[number];
  const store::StoreSlot& slot = stores[number].Slot();
  Check((slot.blockUnits != 0) == store.block, "block present as in the model");
  if (!store.block) return;
  Check(slot.slotCount == store.slotCount, "slot count as set up");
  // After a refused set-up there is a block but no element table, so neither layout nor values can
  // be checked.
  if (store.slotCount == 0) return;
  const ::testing::AssertionResult layout = LayoutHolds(stores[number]);
  if (!layout) Fail(std::string("layout: ") + layout.message());
  if (index >= 0) {
    Check(StoredValue(stores[number], static_cast<std::int16_t>(index)) == ValueOf(store, index),
          "stored value");
    return;
  }
  for (const auto& [element, value] : store.values) {
    Check(StoredValue(stores[number], static_cast<std::int16_t>(element)) == value,
          "stored values");
  }
}

int PickNumber(FuzzedDataProvider& in) { return in.ConsumeIntegralInRange(0, kSlots - 1); }

// About four picks in five are 0 to 23, small enough for later operations to hit the same elements
// again. The rest lie around the limits: 13,049 is the last count accepted, 13,050 the first
// refused.
std::int16_t PickCount(FuzzedDataProvider& in) {
  static constexpr std::int16_t kOdd[] = {0, 1, 255, 5000, 13049, 13050, -1, -32768, 32767};
  const auto b = in.ConsumeIntegral<std::uint8_t>();
  return b < 200 ? static_cast<std::int16_t>(b % 24) : kOdd[(b - 200) % 9];
}

std::int32_t PickBudget(FuzzedDataProvider& in, std::int16_t count) {
  // Values around the limits. With count 0 the heap starts at 272, so a budget of 272 leaves no
  // heap and 273, rounded up to 288, leaves 16 bytes. 131,344 is 272 plus exactly two full chunks;
  // 1,048,560 is the largest block and 1,048,561 one unit too many.
  static constexpr std::int32_t kOdd[] = {0,       -1,      1,       261,     262,     272,
                                          273,     1048560, 1048561, INT_MAX, INT_MIN, 65536,
                                          1048545, 1048544, 131344,  131360,  1048576};
  const std::int64_t base = HeapStart(std::max<std::int64_t>(count, 0) + 1);
  std::int64_t budget = 0;
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 4:
      // Lands within 40 bytes of a whole number of chunks, where the last chunk is nearly full,
      // just begun or absent.
      budget = base + 65536 * in.ConsumeIntegralInRange(0, 16) + in.ConsumeIntegralInRange(-40, 40);
      break;
    case 5:
      budget = kOdd[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kOdd) - 1)];
      break;
    case 6:
      budget = in.ConsumeIntegral<std::int32_t>();
      break;
    case 7:
      budget = base + in.ConsumeIntegralInRange(0, 300000);
      break;
    default:  // small heaps, where puts fail and compaction runs
      budget = base + in.ConsumeIntegralInRange(0, 1200);
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(budget, INT_MIN, INT_MAX));
}

std::int16_t PickIndex(FuzzedDataProvider& in, int number) {
  static constexpr std::int16_t kOdd[] = {-1, -32768, 32767, 5000, 5001, 13049, 13050};
  const int slots = model[number].slotCount;
  const auto b = in.ConsumeIntegral<std::uint8_t>();
  if (b >= 240) return kOdd[(b - 240) % std::size(kOdd)];
  // Reaches two past the last element: with 5 slots it gives 0 to 6, of which 5 and 6 must be
  // refused. Without slots it gives 0 or 1.
  return static_cast<std::int16_t>(b % (slots + 2));
}

std::string PickText(FuzzedDataProvider& in) {
  const auto b = in.ConsumeIntegral<std::uint8_t>();
  if (b < 244) return in.ConsumeBytesAsString(b % 49);
  // Long values, around the longest a chunk takes (65,521) and beyond.
  static constexpr std::size_t kLengths[] = {65521, 65522, 65535, 65536, 70000};
  // Long values repeat one byte, so a 65,000-byte text uses up only a few bytes of input.
  std::size_t length = b < 250 ? 60000 + in.ConsumeIntegralInRange(0, 5600)
                               : kLengths[(b - 250) % std::size(kLengths)];
  return std::string(length, static_cast<char>(in.ConsumeIntegral<std::uint8_t>()));
}

// Function 1, with the checks of its contract in their order.
void SetUpOp(FuzzedDataProvider& in) {
  const int number = PickNumber(in);
  const std::int16_t count = PickCount(in);
  const std::int32_t given = PickBudget(in, count);
  const StoreControlResult result = StoreControl(stores[number], kStoreSetUp, given, count);

  std::int16_t expected = 0;
  std::int64_t freeBytes = 0;
  if (given == 0) {
    // A zero budget is refused before the store is touched, so the model keeps its block and
    // values.
    expected = 6;
  } else {
    ModelStore& store = model[number];
    // Any other budget drops the old contents first, even if the set-up then fails.
    store = ModelStore{};
    const std::int64_t units = (static_cast<std::int64_t>(given) + 15) / 16;
    if (given < 0 || units > kMaxBlockUnits) {
      expected = 7;
    } else {
      // The block exists from here on; a refusal below leaves it in place with no elements.
      store.block = true;
      const std::int64_t slots = count + 1;
      const std::int64_t heap = units * 16 - HeapStart(slots);
      if (count < 0 || slots > kMaxSlotCount || slots * 5 + 256 >= given || heap < 10) {
        expected = 7;
      } else {
        store.slotCount = static_cast<int>(slots);
        // Block and heap start are multiples of 16, so `rest` is 0 or at least 16 and the last
        // chunk never counts negative. A budget of 300 with count 0 makes a 304-byte block, a
        // 32-byte heap and 22 free bytes.
        const std::int64_t rest = heap % 65536;
        freeBytes = heap / 65536 * kFullChunkFree + (rest > 0 ? rest - 10 : 0);
      }
    }
  }
  Check(result.status == expected, "set-up status");
  if (result.status == 0) Check(result.budget == freeBytes, "set-up gives the heap's free bytes");
  CheckStore(number);
}

// Every function code but a successful set-up.
void OtherControlOp(FuzzedDataProvider& in) {
  static constexpr std::int16_t kCodes[] = {2, 3, 4, 5, 6, 7, 8, 0, 9, -1, 1, 5, 5};
  std::int16_t function = kCodes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kCodes) - 1)];
  const int number = PickNumber(in);
  const std::int16_t count = PickCount(in);
  // Function 1 gets a zero budget here, so it must fail with 6 and change nothing.
  const std::int32_t budget = function == 1 ? 0 : in.ConsumeIntegral<std::int32_t>();
  const std::int16_t status = StoreControl(stores[number], function, budget, count).status;

  std::int16_t expected = 0;
  if (function < 1 || function > 8) {
    expected = -1;
  } else if (function == 1) {
    expected = 6;
  } else if (function == 5) {
    // Release succeeds whether or not the store had a block.
    model[number] = {};
  }
  Check(status == expected, "control status");
  // Looks at all stores, so a release that hit a neighbour, or another code that dropped a block,
  // shows at once.
  for (int n = 0; n < kSlots; ++n) {
    Check(BlockBytes(stores[n]).empty() != model[n].block, "release of the one store");
  }
}

// Status 3 or 8 for an operation on element `index`, or 0 when it may go on.
std::int16_t AccessStatus(int number, std::int16_t index) {
  if (model[number].slotCount == 0) return 3;
  // The unsigned cast turns negative indexes into large ones, so one comparison refuses both ends:
  // -1 becomes 65,535.
  return static_cast<std::uint16_t>(index) >= model[number].slotCount ? 8 : 0;
}

// Whether some chunk would have room for `needed` bytes once every chunk
// were compacted, `index`'s old value gone: what status 10 must rule out.
bool RoomAfterCompaction(int number, std::int16_t index, std::size_t needed) {
  std::vector<ChunkFacts> chunks;
  // Called for the chunk facts it fills in; CheckStore is what judges the layout.
  LayoutHolds(stores[number], &chunks);
  std::vector<std::int64_t> room;
  for (const ChunkFacts& c : chunks) room.push_back(static_cast<std::int64_t>(c.endOffset) - 10);
  // The chunks that no put has reached yet are laid out, empty, when one does.
  const std::vector<unsigned> ends = ChunkEnds(stores[number]);
  for (std::size_t n = chunks.size(); n < ends.size(); ++n) room.push_back(ends[n] - 10);
  const std::span<const std::uint8_t> block = BlockBytes(stores[number]);
  for (const auto& [element, value] : model[number].values) {
    if (element == index) continue;
    // The first byte of an element's 5-byte table entry is the number of the chunk that holds its
    // value.
    const std::size_t chunk = block[element * 5];
    Check(chunk < room.size(), "a value's chunk exists");
    room[chunk] -= static_cast<std::int64_t>(value.size()) + 3;
  }
  // The room must exceed the need. With 65,525 bytes free, a 65,521-byte text needs 65,524 and
  // fits, while one of 65,522 needs 65,525 and does not.
  return std::any_of(room.begin(), room.end(),
                     [&](std::int64_t r) { return r > static_cast<std::int64_t>(needed); });
}

void PutOp(FuzzedDataProvider& in) {
  const int number = PickNumber(in);
  const std::int16_t index = PickIndex(in, number);
  const std::string text = PickText(in);
  const std::int16_t access = AccessStatus(number, index);
  // Worked out before the put, because it reads the chunk numbers and the model as they stand
  // before the change.
  const bool room =
      access == 0 && !text.empty() && RoomAfterCompaction(number, index, text.size() + 3);
  const std::int16_t status = StorePut(stores[number], index, text);

  if (access != 0) {
    Check(status == access, "put status for a store or index it cannot take");
  } else {
    Check(status == (text.empty() || room ? 0 : 10),
          "put status 0, or 10 only when nothing has room");
    if (status == 0 && !text.empty()) {
      model[number].values[index] = text;
    } else {
      // Putting an empty text removes the value, and so does a put that fails with 10: the old
      // value is not kept.
      model[number].values.erase(index);
    }
  }
  if (access == 0) CheckStore(number, index);
}

void GetOp(FuzzedDataProvider& in) {
  const int number = PickNumber(in);
  const std::int16_t index = PickIndex(in, number);
  const auto b = in.ConsumeIntegral<std::uint8_t>();
  // Widths of 0 to 89, or 65,000 to 66,000 to ask for more than the longest value.
  const std::size_t width = b < 250 ? b % 90 : 65000 + (b - 250) * 200;
  const StoreFetch fetch = StoreGet(stores[number], index, width);
  const std::int32_t length = fetch.length;
  const std::string& buffer = fetch.text;

  const std::int16_t access = AccessStatus(number, index);
  Check(fetch.status == access, "get status");
  if (access != 0) return;
  const std::string value = ValueOf(model[number], index);
  const std::size_t taken = std::min(width, value.size());
  // Width 0 asks for the full length and copies nothing. For "abcde", width 0 gives length 5,
  // width 3 gives 3 with "abc", and width 8 gives 5 with three blanks behind the text.
  Check(length == static_cast<std::int32_t>(width == 0 ? value.size() : taken), "get length");
  Check(buffer.size() == width, "get gives the width asked for");
  Check(buffer.compare(0, taken, value, 0, taken) == 0, "get copies the value's start");
  Check(buffer.find_first_not_of(' ', taken) == std::string::npos, "get fills with blanks");
}

// Columns count from 1, and lower ones mean 1; a length of 0 or less runs to the end of the value.
// Column 3, length 2 of "abcdef" is "cd"; a value that ends before the column has an empty key.
std::string KeyOf(const std::string& value, std::int16_t keyColumn, std::int32_t keyLength) {
  const std::size_t offset = keyColumn > 1 ? static_cast<std::size_t>(keyColumn - 1) : 0;
  if (value.size() <= offset) return {};
  return value.substr(offset,
                      keyLength > 0 ? static_cast<std::size_t>(keyLength) : std::string::npos);
}

// Compares bytes as unsigned, and a value that is the start of another comes first: "ab" before
// "abc".
int CompareBytes(const std::string& a, const std::string& b) {
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

void SortOp(FuzzedDataProvider& in) {
  static constexpr std::int16_t kOrders[] = {1, 2, 0, 3, -1};
  const int number = PickNumber(in);
  std::int16_t last = PickIndex(in, number);
  // Equal keys (elements without a value) cost the middle-pivot partition
  // quadratic time; long sorts would only slow the search down.
  if (last < model[number].slotCount) last = std::min<std::int16_t>(last, 400);
  const std::int16_t order =
      kOrders[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kOrders) - 1)];
  const std::int16_t keyColumn = in.ConsumeIntegralInRange<std::int16_t>(-2, 12);
  std::int32_t keyLength = in.ConsumeIntegralInRange<std::int32_t>(-1, 12);
  if (keyLength == 12) keyLength = INT_MAX;
  const std::int16_t status = StoreSort(stores[number], last, order, keyColumn, keyLength);

  std::int16_t expected = 0;
  if (!model[number].block) {
    // Unlike puts and fetches, a sort gives 3 only when there is no block. With a block but no
    // elements, a `last` above 0 gives 8 and any other gives 0.
    expected = 3;
  } else if (last > 0 && last >= model[number].slotCount) {
    expected = 8;
  }
  Check(status == expected, "sort status");
  if (status == 0 && last > 1) {
    ModelStore& store = model[number];
    std::vector<std::string> before, after;
    for (int i = 1; i <= last; ++i) {
      // `before` comes from the model and `after` from the store itself. Element 0 takes no part
      // in a sort.
      before.push_back(ValueOf(store, i));
      after.push_back(StoredValue(stores[number], static_cast<std::int16_t>(i)));
    }
    for (std::size_t i = 1; i < after.size(); ++i) {
      const int c = CompareBytes(KeyOf(after[i - 1], keyColumn, keyLength),
                                 KeyOf(after[i], keyColumn, keyLength));
      // Order 2 is descending; every other code, even 0, 3 and -1, sorts ascending.
      Check(order == 2 ? c >= 0 : c <= 0, "sorted by key");
    }
    std::vector<std::string> a = before, b = after;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    Check(a == b, "the sort moves values, never changes them");
    // The model takes over the order the store produced, since values with equal keys may end up
    // in any order among themselves.
    for (int i = 1; i <= last; ++i) {
      if (after[i - 1].empty()) {
        store.values.erase(i);
      } else {
        store.values[i] = after[i - 1];
      }
    }
  }
  // Compares all values, including element 0 and those beyond `last`, which the sort must leave
  // alone.
  CheckStore(number);
}

}  // namespace
}  // namespace grpaudit::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grpaudit::fuzz;
  FuzzedDataProvider in(data, size);
  model = {};
  while (in.remaining_bytes() > 0) {
    // Puts get 9 of the 16 choices, so stores fill up between the rarer set-ups and releases, each
    // of which empties one.
    switch (in.ConsumeIntegralInRange(0, 15)) {
      case 0:
        SetUpOp(in);
        break;
      case 1:
        OtherControlOp(in);
        break;
      case 2:
      case 3:
        SortOp(in);
        break;
      case 4:
      case 5:
      case 6:
        GetOp(in);
        break;
      default:
        PutOp(in);
    }
  }
  // Earlier value checks cover only the store an operation named; this last pass finds damage done
  // to the others.
  for (int n = 0; n < kSlots; ++n) CheckStore(n);
  // Nothing may stay allocated between runs, or libFuzzer suspects a leak.
  stores = {};
  model = {};
  return 0;
}

#pragma once
// DOS file handles and the host descriptors behind them. Handles 0 to 4 are
// DOS's standard devices, so files get the lowest free handle from 5 on.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace grpaudit::dos {

class HandleTable {
 public:
  static constexpr std::int16_t kFirstHandle = 5;
  static constexpr std::int16_t kLastHandle = 254;

  // Maps the lowest free handle to `descriptor` and gives it; nullopt when
  // every handle is taken.
  std::optional<std::int16_t> Add(int descriptor);
  // The descriptor behind `handle`, or nullopt when it is not open.
  std::optional<int> Find(std::int16_t handle) const;
  void Remove(std::int16_t handle);
  // Every open descriptor; the table is empty afterwards.
  std::vector<int> RemoveAll();

 private:
  std::map<std::int16_t, int> open_;
};

}  // namespace grpaudit::dos

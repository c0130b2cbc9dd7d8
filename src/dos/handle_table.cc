/*
 * Maps small handle numbers to host descriptors, reusing the lowest free number first. Dropping an
 * entry only forgets it, so the caller closes the descriptor.
 */
#include "dos/handle_table.h"

namespace grpaudit::dos {

std::optional<std::int16_t> HandleTable::Add(int descriptor) {
  std::int16_t handle = kFirstHandle;
  // The map is ordered, so the first gap is the lowest free handle.
  for (const auto& [used, unused] : open_) {
    // With 5, 6 and 8 in use, the walk stops at 8 while `handle` is 7.
    if (used != handle) break;
    ++handle;
  }
  if (handle > kLastHandle) return std::nullopt;
  open_[handle] = descriptor;
  return handle;
}

std::optional<int> HandleTable::Find(std::int16_t handle) const {
  auto it = open_.find(handle);
  if (it == open_.end()) return std::nullopt;
  return it->second;
}

void HandleTable::Remove(std::int16_t handle) { open_.erase(handle); }

std::vector<int> HandleTable::RemoveAll() {
  std::vector<int> descriptors;
  for (const auto& [handle, descriptor] : open_) descriptors.push_back(descriptor);
  open_.clear();
  return descriptors;
}

}  // namespace grpaudit::dos

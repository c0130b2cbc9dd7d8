#include "logscan/group_index.h"

#include <functional>

namespace grpaudit {
namespace {

std::size_t HashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }

}  // namespace

std::int16_t GroupIndex::Find(std::string_view name) const {
  if (slots_.empty()) return 0;
  const std::size_t hash = HashOf(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.element == 0) return 0;
    if (slot.hash == static_cast<std::uint32_t>(hash) && Name(slot.element) == name) {
      return slot.element;
    }
  }
}

void GroupIndex::Add(std::string_view name, std::int16_t element) {
  if (element < 1) return;
  if ((count_ + 1) * 2 > slots_.size()) {
    std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.element != 0) Place(slot.hash, slot.element);
    }
  }
  const auto index = static_cast<std::size_t>(element);
  if (entries_.size() <= index) entries_.resize(index + 1);
  entries_[index] = Entry{names_.size(), name.size()};
  names_.append(name);
  Place(static_cast<std::uint32_t>(HashOf(name)), element);
  ++count_;
}

std::string_view GroupIndex::Name(std::int16_t element) const {
  const auto index = static_cast<std::size_t>(element);
  if (element < 1 || index >= entries_.size()) return {};
  return std::string_view(names_).substr(entries_[index].offset, entries_[index].length);
}

void GroupIndex::Clear() {
  slots_.clear();
  entries_.clear();
  names_.clear();
  count_ = 0;
}

// The hash's low bits pick the first slot; the slot keeps 32 bits of it so
// that most mismatches cost no comparison of names.
void GroupIndex::Place(std::uint32_t hash, std::int16_t element) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].element != 0) i = (i + 1) & mask;
  slots_[i] = Slot{hash, element};
}

}  // namespace grpaudit

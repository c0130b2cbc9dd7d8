/*
 * Fills and empties the table that the inline look-up probes. Add appends the name's bytes to one
 * string, notes their offset and length by element, then places a slot with the hash and first
 * bytes. Growing re-places slots by their stored hashes, which works because the keys stay as the
 * constructor drew them.
 */
#include "logscan/group_index.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/random_bytes.h"

namespace grpaudit {

GroupIndex::GroupIndex() : slots_(kFirstSlots), mask_(kFirstSlots - 1) {
  platform::FillRandom(keys_, sizeof keys_);
}

void GroupIndex::Add(std::string_view name, std::int16_t element) {
  // Element 0 marks a free slot, so it cannot be recorded.
  if (element < 1) return;
  if (name.size() > std::numeric_limits<std::uint32_t>::max() - names_.size()) {
    throw std::length_error("newsgroup index full");
  }
  // Grows before placing: with 64 slots the 33rd name gives 66 > 64 and doubles them. The free
  // half ends every probe.
  if ((count_ + 1) * 2 > slots_.size()) {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.element != 0) Place(slot);
    }
  }
  const Entry entry{static_cast<std::uint32_t>(names_.size()),
                    static_cast<std::uint32_t>(name.size())};
  names_.append(name);
  const auto index = static_cast<std::size_t>(element);
  // Elements skipped over get zero-length entries, which Name returns as empty.
  if (entries_.size() <= index) entries_.resize(index + 1);
  entries_[index] = entry;
  Slot slot;
  slot.hash = Hash(name);
  slot.element = element;
  slot.length = name.size() < kLongLength ? static_cast<std::uint16_t>(name.size()) : kLongLength;
  std::memcpy(slot.head, name.data(), std::min(name.size(), kHeadSize));
  Place(slot);
  ++count_;
}

std::string_view GroupIndex::Name(std::int16_t element) const {
  const auto index = static_cast<std::size_t>(element);
  if (element < 1 || index >= entries_.size()) return {};
  // The view points into names_, so a later Add or Clear can invalidate it.
  return std::string_view(names_).substr(entries_[index].offset, entries_[index].length);
}

void GroupIndex::Clear() {
  slots_.assign(kFirstSlots, Slot{});
  mask_ = kFirstSlots - 1;
  entries_.clear();
  names_.clear();
  count_ = 0;
}

// The hash's low bits pick the first slot.
void GroupIndex::Place(const Slot& slot) {
  std::size_t i = slot.hash & mask_;
  while (slots_[i].element != 0) i = (i + 1) & mask_;
  slots_[i] = slot;
}

}  // namespace grpaudit

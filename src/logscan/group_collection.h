#pragma once
// The set of distinct newsgroup names met in the log, kept in the newsgroup
// store as elements 1 to count in the order first met. A name is looked up
// through an index beside the store, so a look-up costs one hash probe, not
// a fetch and compare of every stored name; the elements and failures are
// those of the one-by-one search.

#include <cstdint>
#include <string>
#include <string_view>

#include "logscan/group_index.h"
#include "shared/group_counts.h"

namespace grpaudit {

class StringStore;

class GroupCollection {
 public:
  // Collects into `store`, set up and empty, which outlives the collection.
  explicit GroupCollection(StringStore& store) : store_(store) {}

  // Looks up `name` (not empty, no blank at either end) and returns its
  // element, storing it as the next one when it is new. A full store throws
  // Failure::Service with the store's status (8 for element 5001, or 10).
  [[gnu::always_inline]] std::int16_t FindOrAddGroup(std::string_view name) {
    // Here, to be built into the caller's loop: it runs once per name.
    // The index holds only names that went into the store.
    const std::int16_t found = index_.Find(name);
    if (found != 0) {
      lastElement_ = found;
      return found;
    }
    return AddGroup(name);
  }

  // A name of `length` characters, longer than any element can hold
  // (kLongestElement), whose characters were not kept: new by nature, so it
  // goes where FindOrAddGroup would put it, and its put fails alike.
  [[noreturn]] void AddUnstorableGroup(std::uint64_t length);

  // The element that holds `name`, or 0; changes nothing.
  std::int16_t Find(std::string_view name) const;
  // Records a look-up that found `element`, as FindOrAddGroup does.
  void Repeat(std::int16_t element) { lastElement_ = element; }

  const GroupCounts& Counts() const { return counts_; }
  // The element of the last look-up; 1 before the first.
  std::int16_t LastElement() const { return lastElement_; }

 private:
  std::int16_t AddGroup(std::string_view name);
  void AppendGroup(std::int16_t element, std::string_view name, std::uint64_t length);

  StringStore& store_;
  GroupCounts counts_;
  GroupIndex index_;
  std::int16_t lastElement_ = 1;
};

}  // namespace grpaudit

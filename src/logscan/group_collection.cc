#include "logscan/group_collection.h"

#include <algorithm>
#include <limits>

#include "failure/failure.h"
#include "store/string_store.h"

namespace grpaudit {

std::int16_t GroupCollection::Find(std::string_view name) const {
  const std::int16_t found = index_.Find(name);
  return found >= 1 && found <= counts_.count ? found : 0;
}

// `name` is new: it goes in as the next element.
std::int16_t GroupCollection::AddGroup(std::string_view name) {
  const auto element = static_cast<std::int16_t>(counts_.count + 1);
  lastElement_ = element;
  AppendGroup(element, name, name.size());
  counts_.count = element;
  index_.Add(name, element);
  return element;
}

void GroupCollection::AddUnstorableGroup(std::uint64_t length) {
  const auto element = static_cast<std::int16_t>(counts_.count + 1);
  lastElement_ = element;
  // One character more than an element holds is refused as any longer text.
  AppendGroup(element, std::string(kLongestElement + 1, '?'), length);
  // The store's contract rules this out; a name it did take would be wrong.
  throw Failure::Service(10, element);
}

// `length` is the name's, which `name` stands in for when it is too long.
void GroupCollection::AppendGroup(std::int16_t element, std::string_view name,
                                  std::uint64_t length) {
  // A name longer than any store can hold still must not wrap the counter;
  // the put then fails and ends the run.
  constexpr std::uint64_t kLongest = std::numeric_limits<std::int32_t>::max();
  if (static_cast<std::uint64_t>(counts_.maxNameLength) < std::min(length, kLongest)) {
    counts_.maxNameLength = static_cast<std::int32_t>(std::min(length, kLongest));
  }
  CheckServiceStatus(StorePut(store_, element, name), element);
}

}  // namespace grpaudit

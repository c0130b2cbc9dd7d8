#include "logscan/group_collection.h"

#include <limits>

#include "failure/failure.h"
#include "store/string_store.h"

namespace grpaudit {

std::int16_t GroupCollection::FindOrAddGroup(std::string_view name) {
  const std::int16_t found = index_.Find(name);
  if (found >= 1 && found <= list_.count) {
    lastElement_ = found;
    return found;
  }
  const auto element = static_cast<std::int16_t>(list_.count + 1);
  lastElement_ = element;
  AppendGroup(element, name);
  list_.count = element;
  index_.Add(name, element);
  return element;
}

void GroupCollection::AppendGroup(std::int16_t element, std::string_view name) {
  // A name longer than any store can hold still must not wrap the counter;
  // the put then fails and ends the run.
  constexpr std::size_t kLongest = std::numeric_limits<std::int32_t>::max();
  const std::size_t length = name.size() < kLongest ? name.size() : kLongest;
  if (static_cast<std::size_t>(list_.maxNameLength) < length) {
    list_.maxNameLength = static_cast<std::int32_t>(length);
  }
  std::string text(name);
  std::int16_t store = list_.storeNumber, index = element, status = 0;
  StorePut(store, index, text, status);
  CheckServiceStatus(status, element);
}

std::string FetchGroup(const GroupList& list, std::int16_t element) {
  std::string name(static_cast<std::size_t>(list.maxNameLength > 0 ? list.maxNameLength : 0), ' ');
  std::int32_t length = 0;
  std::int16_t store = list.storeNumber, index = element, status = 0;
  StoreGet(length, store, index, name, status);
  CheckServiceStatus(status, element);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace grpaudit

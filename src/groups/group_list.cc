/*
 * Fetches one name at the width of the longest, checking the status before the text is used.
 */
#include "groups/group_list.h"

#include <utility>

#include "failure/failure.h"
#include "store/string_store.h"

namespace grpaudit {

std::string FetchGroup(const StringStore& store, const GroupList& list, std::int16_t element) {
  const auto width = static_cast<std::size_t>(list.maxNameLength > 0 ? list.maxNameLength : 0);
  StoreFetch fetch = StoreGet(store, element, width);
  CheckServiceStatus(fetch.status, element);
  // For an all-blank text npos + 1 wraps to 0, so everything is erased.
  fetch.text.erase(fetch.text.find_last_not_of(' ') + 1);
  return std::move(fetch.text);
}

}  // namespace grpaudit

#include "report/fetch_group.h"

#include "failure/failure.h"
#include "store/string_store.h"

namespace grpaudit {

std::string_view FetchGroup(const StringStore& store, const GroupCounts& counts,
                            std::int16_t element) {
  const auto width = static_cast<std::size_t>(counts.maxNameLength > 0 ? counts.maxNameLength : 0);
  const StoreText fetch = StoreGetInPlace(store, element, width);
  CheckServiceStatus(fetch.status, element);
  // What StoreGet fills in beyond the name is blanks; the name's own trailing
  // blanks go with them.
  const std::size_t end = fetch.text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : fetch.text.substr(0, end + 1);
}

}  // namespace grpaudit

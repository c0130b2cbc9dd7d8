#include "groups/group_list.h"

#include "failure/failure.h"
#include "store/string_store.h"

namespace grpaudit {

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

#include "logscan/split_group_list.h"

#include <cstddef>

#include "console/spinner.h"
#include "logscan/group_collection.h"

namespace grpaudit {

void SplitGroupList(std::string_view list, GroupCollection& groups, Spinner& spinner) {
  // Walks the text by index rather than cutting it from the front, so a long
  // list costs time in proportion to its length.
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t stop = list.find(',', start);
    if (stop == std::string_view::npos) stop = list.size();
    std::size_t first = start, last = stop;
    while (first < last && list[first] == ' ') ++first;
    while (last > first && list[last - 1] == ' ') --last;
    if (first < last) {
      spinner.Turn();
      groups.FindOrAddGroup(list.substr(first, last - first));
    }
    start = stop + 1;
  }
}

}  // namespace grpaudit

#pragma once
// The distinct newsgroup names as the scan hands them to the report: elements
// 1 to count of the newsgroup store, in the order first met.

#include <cstdint>
#include <string>
#include <string_view>

namespace grpaudit {

class StringStore;

struct GroupList {
  std::int16_t count = 0;          // elements 1 to count hold names
  std::int32_t maxNameLength = 0;  // the longest name's length
};

// Element `element` of `list`, kept in `store`, trailing blanks removed. A
// failing fetch throws Failure::Service with its status and the element.
std::string FetchGroup(const StringStore& store, const GroupList& list, std::int16_t element);
// The same where it lies in `store`, valid until the store is next changed.
std::string_view FetchGroupInPlace(const StringStore& store, const GroupList& list,
                                   std::int16_t element);

}  // namespace grpaudit

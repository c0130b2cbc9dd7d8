#pragma once
// A name of the newsgroup store as the report writes it.

#include <cstdint>
#include <string_view>

#include "shared/group_counts.h"

namespace grpaudit {

class StringStore;

// Element `element` of the names that `counts` describes, where it lies in
// `store`, trailing blanks removed; valid until the store is next changed.
// A failing fetch throws Failure::Service with its status and the element.
std::string_view FetchGroup(const StringStore& store, const GroupCounts& counts,
                            std::int16_t element);

}  // namespace grpaudit

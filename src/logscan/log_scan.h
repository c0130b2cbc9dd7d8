#pragma once

#include <cstdint>
#include <string>

#include "dos/dos_path.h"
#include "shared/group_counts.h"

namespace grpaudit {

class ScanProgress;
class StringStore;

struct ScanResult {
  GroupCounts groups;
  std::int16_t lastElement = 1;  // the element of the scan's last look-up
};

// The log phase: reads the log at `logPath` (the name as typed first, then
// its DOS form, which the failure text shows) from its first line to
// its end and collects every name of every counting line into `store`, set
// up and empty, its spinner turning once per name and shown through
// `progress`. A log that cannot be opened or read throws a platform Failure with the text
// "Problem reading " and the path (53 for a name with wildcards, 68 for a
// drive other than C:); a full store, a service Failure.
ScanResult ScanLog(platform::Platform& platform, const dos::TypedPath& logPath, StringStore& store,
                   ScanProgress& progress);

}  // namespace grpaudit

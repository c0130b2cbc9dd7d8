/*
 * Both probes answer through a reference parameter; only the count consults the platform.
 */
#include "dos/probes.h"

#include "dos/dos_path.h"

namespace grpaudit {

void DosVersion(std::int16_t& version) { version = 500; }

void CountMatchingFiles(dos::Platform& platform, std::string& pattern, std::int16_t& matchCount) {
  matchCount = dos::CountMatchingFiles(platform, pattern);
}

}  // namespace grpaudit

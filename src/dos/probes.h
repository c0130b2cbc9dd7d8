#pragma once
// Two questions asked of the operating system.

#include <cstdint>
#include <string>

namespace grpaudit {

namespace dos {
class Platform;
}

// Version as major x 100 + minor; the host answers as DOS 5.0 (500).
void DosVersion(std::int16_t& version);

// Number of directory entries matching `pattern` (read up to a NUL):
// wildcards in the last name, directories and hidden entries counted.
void CountMatchingFiles(dos::Platform& platform, std::string& pattern, std::int16_t& matchCount);

}  // namespace grpaudit

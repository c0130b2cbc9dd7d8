#pragma once
// A working directory for end-to-end runs: a small wcGATE log UUCP.LOG and
// the bundled example's MAKEWILD.DAT, as a sysop would run grpaudit there.

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace grpaudit::testing {

inline constexpr const char* kRunLog =
    "12/01 09:12:03 uucico: conversation with news.example.net started\r\n"
    "* alt.test, comp.misc do(es) not exist in NEWSGROUPS.DAT\r\n"
    "12/01 09:14:55 uucico: conversation complete\r\n";

class RunDirectory : public TempDir {
 public:
  RunDirectory() {
    std::filesystem::copy_file(std::filesystem::path(GRPAUDIT_EXAMPLES_DIR) / "MAKEWILD.DAT",
                               Path() / "MAKEWILD.DAT");
    Write("UUCP.LOG", kRunLog);
  }
};

}  // namespace grpaudit::testing

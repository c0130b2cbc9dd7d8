#pragma once
// A working directory for end-to-end runs: a small wcGATE log UUCP.LOG and
// a MAKEWILD.DAT, as a sysop would run grpaudit there.

#include <string>
#include <string_view>

#include "makewild_builder.h"
#include "temp_tree.h"

namespace grpaudit::testing {

inline constexpr std::string_view kRunLog =
    "12/01 09:12:03 uucico: conversation with news.example.net started\r\n"
    "* alt.test, comp.misc do(es) not exist in NEWSGROUPS.DAT\r\n"
    "12/01 09:14:55 uucico: conversation complete\r\n";

class RunDirectory : public TempTree {
 public:
  RunDirectory() {
    File("MAKEWILD.DAT", Makewild{}.Bytes());
    File("UUCP.LOG", kRunLog);
  }
  std::string Name() const { return Root().string(); }
};

}  // namespace grpaudit::testing

#pragma once
// What a fuzz target does when the code under test breaks a rule: say which
// and abort, so libFuzzer keeps the input that showed it.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace grpaudit::fuzz {

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

}  // namespace grpaudit::fuzz

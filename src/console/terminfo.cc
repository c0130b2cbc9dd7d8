#include "console/terminfo.h"

#include <term.h>

namespace grpaudit::terminfo {
namespace {

// tputs hands every byte to a callback without a context argument; this
// points at the string being filled for the length of one call.
std::string* tputsTarget = nullptr;

int CollectByte(int c) {
  tputsTarget->push_back(static_cast<char>(c));
  return c;
}

// tigetstr answers nullptr for an absent capability and (char*)-1 for a
// name that is not a string capability.
const char* StringCapability(const char* capability) {
  const char* value = tigetstr(capability);
  // tigetstr answers (char*)-1 for a name that is not a string capability.
  if (value == nullptr ||
      value == reinterpret_cast<const char*>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    return nullptr;
  }
  return value;
}

void Put(std::string& out, const char* expanded) {
  if (expanded == nullptr) return;
  tputsTarget = &out;
  tputs(expanded, 1, CollectByte);
  tputsTarget = nullptr;
}

}  // namespace

bool Load(const char* name, int fd) {
  TERMINAL* previous = cur_term;
  int error = 0;
  if (setupterm(name, fd, &error) != 0 || error != 1) return false;  // 0 is OK
  if (previous != nullptr && previous != cur_term) del_curterm(previous);
  return true;
}

int Number(const char* capability) {
  int value = tigetnum(capability);
  return value < 0 ? -1 : value;
}

bool Flag(const char* capability) { return tigetflag(capability) > 0; }

bool Has(const char* capability) { return StringCapability(capability) != nullptr; }

void Append(std::string& out, const char* capability) { Put(out, StringCapability(capability)); }

void Append(std::string& out, const char* capability, int p1) {
  if (const char* format = StringCapability(capability)) Put(out, tiparm(format, p1));
}

void Append(std::string& out, const char* capability, int p1, int p2) {
  if (const char* format = StringCapability(capability)) Put(out, tiparm(format, p1, p2));
}

}  // namespace grpaudit::terminfo

// A terminal description is outside input: a TERMINFO directory can hold any
// entry. Two things in one could hurt the program. A parameter that the
// string treats as text (%s, %l) makes tiparm read one of our numbers as a
// pointer, and %p9 reads an argument that was never passed; such a string
// counts as absent. And padding ($<ms>) turns into pad bytes, or into a
// sleep, at every expansion, and every colour pair is built in advance: a
// delay longer than kMaxPaddingMs is dropped, and so is all padding on a
// terminal that pads by sleeping (npc), where the pause would be spent
// building strings instead of on the line.

#include "terminal/terminfo.h"

#include <dlfcn.h>
#include <term.h>

#include <cctype>
#include <cstring>

namespace grpaudit::terminfo {
namespace {

// libtinfo is opened on the first Load, which only the full screen makes:
// a run in plain mode does not pay for loading and relocating it. The
// functions have the types <term.h> gives them.
// tiparm_s (ncurses 6.4-20230424 and later) checks a string's parameters as
// it expands it; an older libtinfo lacks it, and the check below stands.
using TiparmS = char* (*)(int expected, int mask, const char* format, ...);
struct Library {
  decltype(&::setupterm) setupterm = nullptr;
  decltype(&::del_curterm) del_curterm = nullptr;
  TERMINAL** cur_term = nullptr;
  decltype(&::tigetstr) tigetstr = nullptr;
  decltype(&::tigetnum) tigetnum = nullptr;
  decltype(&::tigetflag) tigetflag = nullptr;
  decltype(&::tputs) tputs = nullptr;
  decltype(&::tiparm) tiparm = nullptr;
  TiparmS tiparm_s = nullptr;
};

template <typename Pointer>
bool Find(void* handle, const char* name, Pointer& pointer) {
  pointer = reinterpret_cast<Pointer>(::dlsym(handle, name));
  return pointer != nullptr;
}

Library Open() {
  Library none;
  // The one the program was built against; kept open for the process.
  void* handle = ::dlopen(GRPAUDIT_TINFO_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return none;
  Library library;
  if (!Find(handle, "setupterm", library.setupterm) ||
      !Find(handle, "del_curterm", library.del_curterm) ||
      !Find(handle, "cur_term", library.cur_term) || !Find(handle, "tigetstr", library.tigetstr) ||
      !Find(handle, "tigetnum", library.tigetnum) ||
      !Find(handle, "tigetflag", library.tigetflag) || !Find(handle, "tputs", library.tputs) ||
      !Find(handle, "tiparm", library.tiparm)) {
    ::dlclose(handle);
    return none;
  }
  Find(handle, "tiparm_s", library.tiparm_s);
  return library;
}

// libtinfo keeps one terminal a process, and so one library a process: it
// is opened once, at the first call that needs it.
const Library& Tinfo() {
  static const Library library = Open();
  return library;
}

// No real terminal needs more per control sequence; a full-screen program
// could not work with one that did.
constexpr long kMaxPaddingMs = 100;

// tputs hands every byte to a callback without a context argument; this
// points at the string being filled for the length of one call.
std::string* tputsTarget = nullptr;

int CollectByte(int c) {
  tputsTarget->push_back(static_cast<char>(c));
  return c;
}

// The numbers that terminfo defines for the capabilities the program expands
// with parameters; every other one the program uses takes none.
int ParameterCount(const char* capability) {
  static constexpr struct {
    const char* name;
    int count;
  } kCounts[] = {{"cup", 2}, {"csr", 2}, {"setaf", 1}, {"setab", 1}};
  for (const auto& entry : kCounts) {
    if (std::strcmp(entry.name, capability) == 0) return entry.count;
  }
  return 0;
}

// True when `format` uses its parameters as numbers only and none beyond
// the first `count`.
bool TakesOnlyNumbers(const char* format, int count) {
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    // Flags, width and precision of an output conversion: %:-5d, %2.3d.
    if (*p == ':') ++p;
    while (*p != '\0' && std::strchr("-+# ", *p) != nullptr) ++p;
    while (std::isdigit(static_cast<unsigned char>(*p)) != 0 || *p == '.') ++p;
    switch (*p) {
      case '\0':
        return true;
      case 's':
      case 'l':
        return false;
      case 'p':
        if (p[1] < '1' || p[1] > '9' || p[1] - '0' > count) return false;
        ++p;
        break;
      case 'P':
      case 'g':
        if (p[1] == '\0') return true;
        ++p;
        break;
      case '\'':  // %'c': a character constant
        for (int i = 0; i < 2 && p[1] != '\0'; ++i) ++p;
        break;
      case '{':  // %{nn}: a number constant
        while (p[1] != '\0' && *p != '}') ++p;
        break;
      default:
        break;
    }
  }
  return true;
}

// The delay of the padding that starts at `text` ("$<5>", "$<2.5*/>") in whole
// milliseconds, and its length; false when `text` holds none.
bool Padding(const char* text, long& milliseconds, std::size_t& length) {
  if (text[0] != '$' || text[1] != '<') return false;
  const char* p = text + 2;
  if (std::isdigit(static_cast<unsigned char>(*p)) == 0 && *p != '.') return false;
  milliseconds = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)) != 0; ++p) {
    if (milliseconds <= kMaxPaddingMs) milliseconds = milliseconds * 10 + (*p - '0');
  }
  if (*p == '.') {
    ++p;
    while (std::isdigit(static_cast<unsigned char>(*p)) != 0) ++p;
  }
  while (*p == '*' || *p == '/') ++p;
  if (*p != '>') return false;
  length = static_cast<std::size_t>(p + 1 - text);
  return true;
}

// `expanded` without the padding that must not reach tputs.
std::string WithoutAbsurdPadding(const char* expanded) {
  const bool padBySleeping = Tinfo().tigetflag("npc") > 0;
  std::string kept;
  for (const char* p = expanded; *p != '\0';) {
    long milliseconds = 0;
    std::size_t length = 0;
    if (Padding(p, milliseconds, length)) {
      if (!padBySleeping && milliseconds <= kMaxPaddingMs) kept.append(p, length);
      p += length;
    } else {
      kept.push_back(*p++);
    }
  }
  return kept;
}

// The string capability `capability` when it is present and takes no more
// than `parameters` numbers (and no text); nullptr otherwise.
const char* Usable(const char* capability, int parameters) {
  if (Tinfo().tigetstr == nullptr) return nullptr;
  const char* value = Tinfo().tigetstr(capability);
  // tigetstr answers (char*)-1 for a name that is not a string capability.
  if (value == nullptr ||
      value == reinterpret_cast<const char*>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    return nullptr;
  }
  return TakesOnlyNumbers(value, parameters) ? value : nullptr;
}

void AppendWithPadding(std::string& out, const char* expanded) {
  if (expanded == nullptr) return;
  const std::string padded = WithoutAbsurdPadding(expanded);
  tputsTarget = &out;
  Tinfo().tputs(padded.c_str(), 1, CollectByte);
  tputsTarget = nullptr;
}

// A libtinfo with tiparm_s checks the parameters itself as it expands;
// the check above stands where it does not.
template <typename... Numbers>
char* Expand(const char* format, Numbers... numbers) {
  if (Tinfo().tiparm_s != nullptr) {
    return Tinfo().tiparm_s(static_cast<int>(sizeof...(numbers)), 0, format, numbers...);
  }
  return Tinfo().tiparm(format, numbers...);
}

}  // namespace

bool Load(const char* name, int fd) {
  const Library& library = Tinfo();
  if (library.setupterm == nullptr) return false;  // no libtinfo: plain mode
  TERMINAL* previous = *library.cur_term;
  int error = 0;
  if (library.setupterm(name, fd, &error) != 0 || error != 1) return false;  // 0 is OK
  if (previous != nullptr && previous != *library.cur_term) library.del_curterm(previous);
  return true;
}

int Number(const char* capability) {
  const Library& library = Tinfo();
  if (library.tigetnum == nullptr) return -1;
  int value = library.tigetnum(capability);
  return value < 0 ? -1 : value;
}

bool Flag(const char* capability) {
  const Library& library = Tinfo();
  return library.tigetflag != nullptr && library.tigetflag(capability) > 0;
}

bool Has(const char* capability) {
  return Usable(capability, ParameterCount(capability)) != nullptr;
}

void Append(std::string& out, const char* capability) {
  AppendWithPadding(out, Usable(capability, 0));
}

void Append(std::string& out, const char* capability, int p1) {
  if (const char* format = Usable(capability, 1)) AppendWithPadding(out, Expand(format, p1));
}

void Append(std::string& out, const char* capability, int p1, int p2) {
  if (const char* format = Usable(capability, 2)) AppendWithPadding(out, Expand(format, p1, p2));
}

}  // namespace grpaudit::terminfo

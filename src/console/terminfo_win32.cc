// Windows has no terminfo database. The console that accepts virtual
// terminal processing (Windows 10 and later) speaks one fixed dialect, the
// ANSI/xterm sequences it documents, so its description is built in here
// with sixteen colours. Any name loads it: TERM means nothing on Windows.

#include <cstring>
#include <string>

#include "console/terminfo.h"

namespace grpaudit::terminfo {
namespace {

constexpr char kEscape = '\x1b';

struct Fixed {
  const char* name;
  const char* value;
};

// The capabilities without parameters.
constexpr Fixed kFixed[] = {
    {"sgr0", "\x1b[0m"},
    {"bold", "\x1b[1m"},
    {"rev", "\x1b[7m"},
    {"blink", "\x1b[5m"},
    {"smul", "\x1b[4m"},
    {"clear", "\x1b[H\x1b[2J"},
    {"el", "\x1b[K"},
    {"ed", "\x1b[J"},
    {"home", "\x1b[H"},
    {"ind", "\n"},
    {"cr", "\r"},
    {"bel", "\a"},
    {"civis", "\x1b[?25l"},
    {"cnorm", "\x1b[?25h"},
    {"cvvis", "\x1b[?25h"},
    {"sc",
     "\x1b"
     "7"},
    {"rc",
     "\x1b"
     "8"},
};

// The capabilities with parameters, expanded in Append.
constexpr const char* kParameterised[] = {"cup", "csr", "setaf", "setab", "hpa", "vpa"};

const char* FixedValue(const char* capability) {
  for (const Fixed& f : kFixed) {
    if (std::strcmp(f.name, capability) == 0) return f.value;
  }
  return nullptr;
}

bool IsParameterised(const char* capability) {
  for (const char* name : kParameterised) {
    if (std::strcmp(name, capability) == 0) return true;
  }
  return false;
}

void Csi(std::string& out, int a, char final) {
  out += kEscape;
  out += '[';
  out += std::to_string(a);
  out += final;
}

void Csi(std::string& out, int a, int b, char final) {
  out += kEscape;
  out += '[';
  out += std::to_string(a);
  out += ';';
  out += std::to_string(b);
  out += final;
}

// Colour n of sixteen: 30-37 and 90-97 for the foreground, 40-47 and
// 100-107 for the background.
void Colour(std::string& out, int n, int base) {
  if (n < 0) return;
  Csi(out, n < 8 ? base + n : base + 60 + (n - 8), 'm');
}

}  // namespace

bool Load(const char* /*name*/, int /*fd*/) { return true; }

int Number(const char* capability) { return std::strcmp(capability, "colors") == 0 ? 16 : -1; }

bool Flag(const char* capability) {
  // Automatic margins, with the wrap deferred past the last column.
  return std::strcmp(capability, "am") == 0 || std::strcmp(capability, "xenl") == 0;
}

bool Has(const char* capability) {
  return FixedValue(capability) != nullptr || IsParameterised(capability);
}

void Append(std::string& out, const char* capability) {
  if (const char* value = FixedValue(capability)) out += value;
}

void Append(std::string& out, const char* capability, int p1) {
  if (std::strcmp(capability, "setaf") == 0) {
    Colour(out, p1, 30);
  } else if (std::strcmp(capability, "setab") == 0) {
    Colour(out, p1, 40);
  } else if (std::strcmp(capability, "hpa") == 0) {
    Csi(out, p1 + 1, 'G');
  } else if (std::strcmp(capability, "vpa") == 0) {
    Csi(out, p1 + 1, 'd');
  }
}

void Append(std::string& out, const char* capability, int p1, int p2) {
  if (std::strcmp(capability, "cup") == 0) {
    Csi(out, p1 + 1, p2 + 1, 'H');
  } else if (std::strcmp(capability, "csr") == 0) {
    Csi(out, p1 + 1, p2 + 1, 'r');
  }
}

}  // namespace grpaudit::terminfo

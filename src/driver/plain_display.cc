#include "driver/plain_display.h"

#include <string>

namespace grpaudit {
namespace {

// Bytes of a path or a log could be terminal controls: print them as '?'.
void WriteLine(std::FILE* stream, std::string_view line) {
  std::string safe;
  safe.reserve(line.size() + 1);
  for (char c : line) {
    auto byte = static_cast<unsigned char>(c);
    safe.push_back(byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte < 0xA0) ? '?' : c);
  }
  safe.push_back('\n');
  std::fwrite(safe.data(), 1, safe.size(), stream);
  std::fflush(stream);
}

}  // namespace

void PlainDisplay::Announce(std::string_view line) { WriteLine(out_, line); }

void PlainDisplay::Complain(std::string_view line) { WriteLine(err_, line); }

void PlainDisplay::Restore(const ScreenModel&) {
  std::fflush(out_);
  std::fflush(err_);
}

}  // namespace grpaudit

#include "logscan/line_cuts.h"

#include <cstring>

#include "logscan/block_search.h"
#include "logscan/marker.h"
#include "logscan/whole_names.h"

namespace grpaudit {
namespace {

constexpr std::size_t kNone = SIZE_MAX;
constexpr char kNul = 0;
constexpr char kCtrlZ = 0x1A;
// Characters 1 and 2 of a line are never part of its list.
constexpr std::size_t kListOffset = 2;
constexpr std::size_t kFirstMarkerPosition = 5;

}  // namespace

void CutLines(const char* data, std::size_t size, const NameHash& hash, LineCuts& cuts) {
  cuts.lines.clear();
  cuts.names.clear();
  std::size_t lastCr = kNone;       // the last CR before `at`
  std::size_t lastSpecial = kNone;  // the last NUL or Ctrl-Z before `at`
  std::size_t lastStart = kNone;    // the start of the last line looked at
  for (std::size_t at = 0; at < size;) {
    const std::size_t event = FindEvent(data, at, size, false, kMarkerPair);
    if (event == size) break;
    // Each byte before the event is searched for a CR once.
    const std::size_t cr = FindLast(data, at, event, '\r');
    if (cr != event) lastCr = cr;
    at = event + 1;
    if (data[event] == kNul || data[event] == kCtrlZ) {
      lastSpecial = event;
      continue;
    }
    if (event + kNotExistMarker.size() > size ||
        std::memcmp(data + event, kNotExistMarker.data(), kNotExistMarker.size()) != 0) {
      continue;
    }
    if (lastCr == kNone || lastCr == 0 || data[lastCr - 1] == '\n') continue;
    std::size_t start = lastCr + 1;
    if (data[start] == '\n') ++start;  // the LF that goes with the CR
    if (start == lastStart) continue;  // not the line's first marker
    lastStart = start;
    if ((lastSpecial != kNone && lastSpecial >= start) ||
        event + 1 - start < kFirstMarkerPosition) {
      continue;
    }
    const std::string_view list(data + start + kListOffset, event - 1 - start);
    WholeNames cut(list, true);
    const std::size_t before = cuts.names.size();
    std::size_t first = 0, length = 0;
    while (cuts.names.size() < kMostCutNames && cut.Next(first, length)) {
      const auto offset = static_cast<std::uint32_t>(start + kListOffset + first);
      cuts.names.push_back({offset, static_cast<std::uint32_t>(length),
                            hash(std::string_view(data + offset, length))});
    }
    if (!cut.Done()) {
      // A name too long to store, or no room left: the reader cuts it.
      cuts.names.resize(before);
      if (cuts.names.size() >= kMostCutNames) break;
      continue;
    }
    cuts.lines.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(event),
                          static_cast<std::uint32_t>(before),
                          static_cast<std::uint32_t>(cuts.names.size() - before)});
  }
}

}  // namespace grpaudit

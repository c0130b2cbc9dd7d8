#pragma once
// How a phase fails: it throws a Failure, and only the driver's error path
// turns it into the error screen. A Failure is one of three kinds, named in
// `kind`:
//   - kPlatform, a failing platform operation: `number` is its failure number
//     (53 file not found, 57 device I/O, 61 disk full, 70 permission denied,
//     ...), with `text` saying what the program was doing;
//   - kExplained, a phase's own failure, explained in `text`, perhaps with
//     the status of the service that led to it;
//   - kService, a failing store, file or memory service: its `status`, with
//     no number and no text. The memory pool has no status to show: its
//     failure carries the line shown in the status's place in `text`.
// A status is shown with the store element it concerned; a phase that does
// not know one leaves `element` empty, and the error path shows the element
// the store was last asked about.
//
// The other vocabularies become a Failure here alone: a failure number from
// an errno value (dos::FailureNumberForErrno) through Platform, a status
// through CheckServiceStatus, and running out of memory through
// WithFailureText.

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace grpaudit {

// The failure number of running out of memory.
inline constexpr std::int16_t kFailureOutOfMemory = 7;

struct Failure {
  enum class Kind { kPlatform, kExplained, kService };

  Kind kind = Kind::kExplained;
  std::int16_t number = 0;  // platform failure number; 0 for none
  std::string text;         // what went wrong, for the user; may be empty
  std::int16_t status = 0;  // a service status; 0 for none
  std::optional<std::int16_t> element;

  static Failure Platform(std::int16_t number, std::string text = {}) {
    return Failure{Kind::kPlatform, number, std::move(text), 0, std::nullopt};
  }
  static Failure Explained(std::string text, std::int16_t status = 0) {
    return Failure{Kind::kExplained, 0, std::move(text), status, std::nullopt};
  }
  static Failure Service(std::int16_t status, std::optional<std::int16_t> element = std::nullopt) {
    return Failure{Kind::kService, 0, {}, status, element};
  }
  // A service that has no status to report, such as the memory pool: `line`
  // is shown where the status would be.
  static Failure ServiceLine(std::string line) {
    return Failure{Kind::kService, 0, std::move(line), 0, std::nullopt};
  }
};

// The one rule for the status of a store or file service: 0 is success and
// every other value is a failure.
inline bool IsFailureStatus(std::int16_t status) { return status != 0; }

// Throws Failure::Service(status, element) when `status` is a failure.
inline void CheckServiceStatus(std::int16_t status,
                               std::optional<std::int16_t> element = std::nullopt) {
  if (IsFailureStatus(status)) throw Failure::Service(status, element);
}

// Runs `work`. A platform failure without a text of its own, and running out
// of memory, leave it with `text`: what the program was doing.
template <typename Work>
void WithFailureText(std::string_view text, Work&& work) {
  try {
    std::forward<Work>(work)();
  } catch (Failure& failure) {
    if (failure.kind == Failure::Kind::kPlatform && failure.text.empty()) failure.text = text;
    throw;
  } catch (const std::bad_alloc&) {
    throw Failure::Platform(kFailureOutOfMemory, std::string(text));
  }
}

}  // namespace grpaudit

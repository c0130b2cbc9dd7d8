#pragma once
// How a phase fails: it throws a Failure, and only the driver's error path
// turns it into the error screen. A Failure is one of three kinds:
//   - a failing platform operation: `number` is its failure number (53 file
//     not found, 57 device I/O, 61 disk full, 70 permission denied, ...),
//     with `text` saying what the program was doing;
//   - a phase's own failure, explained in `text` (number 0), perhaps with
//     the status of the service that led to it;
//   - a failing store or file service: `status` and the `element` it
//     concerned, with no number and no text.

#include <cstdint>
#include <string>
#include <utility>

namespace grpaudit {

struct Failure {
  std::int16_t number = 0;   // platform failure number; 0 for none
  std::string text;          // what went wrong, for the user; may be empty
  std::int16_t status = 0;   // a service status; 0 for none
  std::int16_t element = 0;  // the store element or limit the status concerns

  static Failure Platform(std::int16_t number, std::string text = {}) {
    return Failure{number, std::move(text), 0, 0};
  }
  static Failure Explained(std::string text, std::int16_t status = 0, std::int16_t element = 0) {
    return Failure{0, std::move(text), status, element};
  }
  static Failure Service(std::int16_t status, std::int16_t element) {
    return Failure{0, {}, status, element};
  }
};

// The one rule for the status of a store or file service: 0 is success and
// every other value is a failure.
inline bool IsFailureStatus(std::int16_t status) { return status != 0; }

// Throws Failure::Service(status, element) when `status` is a failure.
inline void CheckServiceStatus(std::int16_t status, std::int16_t element) {
  if (IsFailureStatus(status)) throw Failure::Service(status, element);
}

}  // namespace grpaudit

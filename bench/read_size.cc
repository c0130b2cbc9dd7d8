// Prints the log reader's read size, so that the benchmark's floor reads as
// grpaudit does: the value is taken from the reader's own header.
#include <cstdio>

#include "logscan/log_reader.h"

int main() {
  std::printf("%zu\n", static_cast<std::size_t>(grpaudit::LogReader::kReadSize));
  return 0;
}

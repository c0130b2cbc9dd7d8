#pragma once
// The blocks of a log, in order, each read once.
//
// From a file on a disk, threads of their own read the blocks ahead of the
// scan, each block at its offset into memory of the thread's own, and thin
// them (thin_lines.h) and cut the names of the lines that surely count
// (line_cuts.h): the kernel's copy and most of the searching run beside the
// scan, and only what may count crosses to the caller's processor. From a
// pipe, a terminal or a device, whose reads may wait for ever, each block
// is read when it is asked for, on the caller's thread, so that a run never
// waits for input it does not need and ends without a thread left behind
// in a read.

#include <cstddef>
#include <memory>

#include "logscan/block_search.h"
#include "logscan/line_cuts.h"
#include "platform/platform.h"

namespace grpaudit {

class LogBlocks {
 public:
  virtual ~LogBlocks() = default;
  // The next block: `size` bytes at `data`, which the caller may change,
  // followed by kSearchSlack bytes of room. It stays valid until the next
  // call. Size 0 at the end of the log. Gives 0 or the errno value of a
  // failing read, which ends the log; a read is never retried. `cuts` are
  // the block's line cuts, or null.
  virtual int Next(char*& data, std::size_t& size, const LineCuts*& cuts) = 0;
};

// The blocks of `fd`, read through `platform` `blockSize` bytes at a time
// (1 or more). The reads end when the result goes, whether or not the log
// was read to its end. With `hash`, the threads that read a file on a disk
// cut its blocks' lines too.
std::unique_ptr<LogBlocks> OpenLogBlocks(dos::Platform& platform, int fd, std::size_t blockSize,
                                         NameHash hash = {});

}  // namespace grpaudit

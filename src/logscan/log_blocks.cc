#include "logscan/log_blocks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "logscan/thin_lines.h"

namespace grpaudit {
namespace {

// One block, read on the caller's thread when asked for.
class BlocksOnDemand final : public LogBlocks {
 public:
  BlocksOnDemand(dos::Platform& platform, int fd, std::size_t blockSize)
      : platform_(platform), fd_(fd), block_(blockSize + kSearchSlack) {}

  int Next(char*& data, std::size_t& size, const LineCuts*& cuts) override {
    cuts = nullptr;
    data = block_.data();
    size = 0;
    if (ended_) return 0;
    const int error = platform_.Read(fd_, data, block_.size() - kSearchSlack, size);
    ended_ = error != 0 || size == 0;
    if (error != 0) size = 0;
    return error;
  }

 private:
  dos::Platform& platform_;
  int fd_;
  std::vector<char> block_;
  bool ended_ = false;
};

// A count that one thread moves on and others wait on. A wait looks on the
// spot a while, then gives its turn to other threads a while (a processor
// of a virtual machine that sleeps may take a millisecond to wake), and only
// then sleeps. A mutex and a condition variable, not the atomic's own wait:
// that one has lost wake-ups on some platforms.
class Counter {
 public:
  std::uint64_t Load() const { return value_.load(std::memory_order_acquire); }

  // Moves the count to `value`; sleepers wake only when `wake`, or at the
  // next Wake.
  void Store(std::uint64_t value, bool wake) {
    value_.store(value, std::memory_order_seq_cst);
    if (wake) Wake();
  }
  void Wake() {
    // A sleeper counts itself before it looks at the count; of that and
    // the store above, each side sees what the other did first.
    if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
  }

  // Waits until the count no longer holds `value`.
  void WaitWhileEqual(std::uint64_t value, int spins, int yields) {
    for (int spin = 0; spin < spins; ++spin) {
      if (Load() != value) return;
    }
    for (int turn = 0; turn < yields; ++turn) {
      if (Load() != value) return;
      std::this_thread::yield();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    changed_.wait(lock, [&] { return value_.load(std::memory_order_seq_cst) != value; });
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
  }

 private:
  std::atomic<std::uint64_t> value_{0};
  std::atomic<int> sleepers_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
};

// Blocks that threads of their own read and thin, each thread every
// workers-th block from the file's start, into a ring of slots that the
// caller empties in order: block n lies in slot n % slots. Each thread
// reads into memory of its own, so only what thinning keeps crosses to the
// caller's processor.
class BlocksInParallel final : public LogBlocks {
 public:
  BlocksInParallel(dos::Platform& platform, int fd, std::size_t blockSize, NameHash hash,
                   unsigned workers)
      : platform_(platform),
        fd_(fd),
        blockSize_(blockSize),
        hash_(std::move(hash)),
        slots_(kSlotsPerWorker * workers) {
    // Memory is only touched where blocks are read into it, and all of it
    // comes from this thread: a reader that allocated would get an arena
    // of its own.
    for (Slot& slot : slots_) {
      slot.kept.reset(new char[blockSize + kSearchSlack]);
      if (hash_) {
        slot.cuts.lines.reserve(kMostCutNames);
        slot.cuts.names.reserve(kMostCutNames);
      }
    }
    for (unsigned w = 0; w < workers; ++w) blocks_.emplace_back(new char[blockSize + kSearchSlack]);
    try {
      for (unsigned w = 0; w < workers; ++w)
        threads_.emplace_back([this, w, workers] { Work(w, workers); });
    } catch (...) {
      Stop();
      throw;
    }
  }

  ~BlocksInParallel() override { Stop(); }

  BlocksInParallel(const BlocksInParallel&) = delete;
  BlocksInParallel& operator=(const BlocksInParallel&) = delete;

  int Next(char*& data, std::size_t& size, const LineCuts*& cuts) override {
    cuts = nullptr;
    data = slots_[0].kept.get();
    size = 0;
    while (!ended_) {
      // The block given last is done with: its slot may be filled again.
      // The readers run well ahead, so they are woken a few slots at a
      // time, or at once when this thread is about to wait for them.
      taken_.Store(next_, false);
      Slot& slot = slots_[next_ % slots_.size()];
      ++next_;
      std::uint64_t held = slot.filled.Load();
      if (held != next_ || next_ % kWakeEvery == 0) taken_.Wake();
      // The slot holds an older block until its reader is done with this one.
      for (; held != next_; held = slot.filled.Load()) {
        slot.filled.WaitWhileEqual(held, kCallerSpins, kCallerYields);
      }
      ended_ = slot.error != 0 || slot.read < blockSize_;
      if (slot.error != 0) return slot.error;
      if (slot.size > 0) {
        data = slot.kept.get();
        size = slot.size;
        if (hash_) cuts = &slot.cuts;
        return 0;
      }
    }
    return 0;
  }

 private:
  static constexpr std::uint64_t kStopped = UINT64_MAX / 2;
  // The readers sleep while the ring is full and are woken every few blocks,
  // so a wake-up costs this thread a system call only now and then; the
  // ring holds enough for the caller to go on while they wake.
  static constexpr unsigned kSlotsPerWorker = 4;
  static constexpr std::uint64_t kWakeEvery = 8;
  // The caller waits only when the readers fall behind (at the start, or
  // for a slow disk), and spins and yields first so as not to fall asleep.
  static constexpr int kCallerSpins = 20000;
  static constexpr int kCallerYields = 20000;
  static constexpr int kReaderSpins = 200;

  struct Slot {
    std::unique_ptr<char[]> kept;
    std::size_t size = 0;  // of `kept`
    LineCuts cuts;         // of `kept`, with a hash
    std::size_t read = 0;  // of the file
    int error = 0;
    // The number of the block it holds, plus one.
    Counter filled;
  };

  void Stop() {
    // A reader may be asleep waiting for a free slot: free them all.
    stop_.store(true, std::memory_order_relaxed);
    taken_.Store(kStopped, true);
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  // A reader's thread: blocks first, first + step, ... until the end of the
  // file, a failing read, or the caller's going.
  void Work(std::uint64_t first, std::uint64_t step) {
    char* const block = blocks_[first].get();
    const std::uint64_t ring = slots_.size();
    for (std::uint64_t n = first;; n += step) {
      // The slot is free once the caller is done with block n - ring.
      for (std::uint64_t taken = taken_.Load(); n >= taken + ring; taken = taken_.Load()) {
        taken_.WaitWhileEqual(taken, kReaderSpins, 0);
      }
      if (stop_.load(std::memory_order_relaxed) || n > end_.load(std::memory_order_acquire)) {
        return;
      }
      Slot& slot = slots_[n % ring];
      slot.read = 0;
      slot.size = 0;
      slot.error = platform_.ReadAt(fd_, n * blockSize_, block, blockSize_, slot.read);
      if (slot.error == 0) {
        slot.size = ThinLines(block, slot.read, slot.kept.get());
        if (hash_) CutLines(slot.kept.get(), slot.size, hash_, slot.cuts);
      }
      const bool last = slot.error != 0 || slot.read < blockSize_;
      if (last) {
        // No block after this one counts: the others' readers may stop.
        std::uint64_t end = end_.load(std::memory_order_relaxed);
        while (n < end && !end_.compare_exchange_weak(end, n)) {
        }
      }
      slot.filled.Store(n + 1, true);
      if (last) return;
    }
  }

  dos::Platform& platform_;
  int fd_;
  std::size_t blockSize_;
  NameHash hash_;
  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<char[]>> blocks_;  // each reader's own
  Counter taken_;                                // blocks the caller is done with
  std::atomic<std::uint64_t> end_{UINT64_MAX};   // the last block, once known
  std::atomic<bool> stop_{false};
  std::uint64_t next_ = 0;  // the caller's next block
  bool ended_ = false;
  std::vector<std::thread> threads_;  // last: they start once the rest is set up
};

// Threads beside the caller's: enough to read and thin faster than the
// caller can read what they keep, and one less than the processors.
unsigned Workers() {
  const unsigned processors = std::thread::hardware_concurrency();
  return std::clamp(processors > 1 ? processors - 1 : 1u, 1u, 4u);
}

}  // namespace

std::unique_ptr<LogBlocks> OpenLogBlocks(dos::Platform& platform, int fd, std::size_t blockSize,
                                         NameHash hash) {
  if (blockSize == 0) blockSize = 1;
  if (platform.ReadNeverWaits(fd)) {
    try {
      return std::make_unique<BlocksInParallel>(platform, fd, blockSize, std::move(hash),
                                                Workers());
    } catch (const std::system_error&) {
      // No thread to be had: the same blocks, read one by one.
    }
  }
  return std::make_unique<BlocksOnDemand>(platform, fd, blockSize);
}

}  // namespace grpaudit

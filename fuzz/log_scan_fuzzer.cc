// Any bytes as a wcGATE log, read by the log reader and split into names
// that go to the distinct collection, as the scan does. The first four bytes
// choose how: the reader's read size, the store's size (the program's, or
// a small one that fills up after a few names), the longest line held whole
// (the program's, or a short one, so that long lines stream), and how short
// the platform's reads are. The log itself is held in memory
// behind a platform that serves only reads.
//
// Checks: nothing crashes; the collection, the last element, the spinner and
// any failure of the store (its status and element) are exactly what handing
// the names of a plain reading of the line rules on one by one gives; and
// the stored names keep their invariants: distinct, not empty, no blank at
// either end, maxNameLength the longest.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/spinner_cell.h"
#include "failure/failure.h"
#include "fakes.h"
#include "fuzz_check.h"
#include "log_fixtures.h"
#include "logscan/group_collection.h"
#include "logscan/list_text_splitter.h"
#include "logscan/log_reader.h"
#include "logscan/spinner.h"
#include "store/string_store.h"

namespace grpaudit::fuzz {
namespace {

constexpr int kLogFd = 1000;

// The log in memory, at descriptor kLogFd.
class MemoryLog : public testing::FakePlatform {
 public:
  MemoryLog(std::string_view bytes, std::size_t readCap) : bytes_(bytes), readCap_(readCap) {}

  int Write(int, const void*, std::size_t) override {
    Check(false, "nothing written");
    return EIO;
  }
  int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override {
    Check(fd == kLogFd, "reads only the log");
    got = std::min({size, readCap_, bytes_.size() - position_});
    std::memcpy(buffer, bytes_.data() + position_, got);
    position_ += got;
    return 0;
  }
  int WaitForInput(int, double, bool& ready) override {
    ready = true;
    return 0;
  }

 private:
  std::string_view bytes_;
  std::size_t readCap_;
  std::size_t position_ = 0;
};

// A store set up: the program's, or a small one.
StringStore SetUpStore(std::uint8_t choice) {
  if (choice < 128) return testing::NewsgroupStore();
  const auto count = static_cast<std::int16_t>(20 + (choice & 0x3F) * 3);
  const std::int32_t budget = count * 5 + 300 + ((choice & 0x40) != 0 ? 2000 : 100);
  StringStore store;
  Check(StoreControl(store, kStoreSetUp, budget, count).status == 0, "the store is set up");
  return store;
}

// How a collection ended: its failure, if any.
struct Outcome {
  bool failed = false;
  std::int16_t status = 0, element = 0;
};

Outcome FailedWith(const Failure& failure) {
  Outcome outcome;
  outcome.failed = true;
  outcome.status = failure.status;
  outcome.element = failure.element.value_or(-1);
  return outcome;
}

std::string Fetch(const StringStore& store, const GroupCounts& groups, std::int16_t element) {
  const StoreFetch fetch = StoreGet(store, element, static_cast<std::size_t>(groups.maxNameLength));
  Check(fetch.status == 0, "a stored name can be fetched");
  return fetch.text.substr(0, static_cast<std::size_t>(fetch.length));
}

}  // namespace
}  // namespace grpaudit::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grpaudit;
  using fuzz::Check;
  if (size < 4) return 0;
  const std::size_t readSize = 1 + (data[0] | (data[1] & 0x1F) << 8);
  const std::size_t longLine = (data[3] & 1) != 0 ? 1 + (data[1] >> 5) * 40 : LogReader::kLongLine;
  const std::size_t readCap = data[3] >> 1 == 0 ? SIZE_MAX : data[3] >> 1;
  const std::string_view log(reinterpret_cast<const char*>(data) + 4, size - 4);
  constexpr char kGlyphs[] = "\\|/-";

  // The scan as the program runs it.
  fuzz::MemoryLog file(log, readCap);
  testing::Harness h;
  SpinnerCell cell(h.console, kGlyphs, 13, 60);
  Spinner spinner(cell);
  StringStore store = fuzz::SetUpStore(data[2]);
  GroupCollection groups(store);
  fuzz::Outcome scan;
  try {
    ListTextSplitter splitter(groups, spinner);
    LogReader reader(file, fuzz::kLogFd, readSize, longLine);
    reader.Read(splitter, [&spinner] { return spinner.ShowIfDue(); });
  } catch (const Failure& failure) {
    Check(failure.number == 0 && failure.text.empty(), "only the store fails");
    scan = fuzz::FailedWith(failure);
  }

  // The names of the plain reading, handed on one by one.
  StringStore referenceStore = fuzz::SetUpStore(data[2]);
  GroupCollection reference(referenceStore);
  fuzz::Outcome expected;
  std::size_t handed = 0;
  for (const std::string& name : testing::ReferenceNames(log)) {
    ++handed;
    try {
      reference.FindOrAddGroup(name);
    } catch (const Failure& failure) {
      expected = fuzz::FailedWith(failure);
      break;
    }
  }
  Check(scan.failed == expected.failed, "a failure where the one-by-one collection fails");
  Check(scan.status == expected.status && scan.element == expected.element,
        "the failure's status and element");
  const char shown = static_cast<char>(h.console.Model().At(0, 13, 60).character);
  Check(shown == (handed == 0 ? ' ' : kGlyphs[(handed - 1) % 4]),
        "the spinner steps once per name");

  const GroupCounts& list = groups.Counts();
  const GroupCounts& want = reference.Counts();
  Check(list.count == want.count, "the count of names");
  Check(groups.LastElement() == reference.LastElement(), "the last element");
  std::size_t longest = 0;
  std::set<std::string> stored;
  for (std::int16_t e = 1; e <= list.count; ++e) {
    const std::string name = fuzz::Fetch(store, list, e);
    Check(name == fuzz::Fetch(referenceStore, want, e), "the names in first-met order");
    Check(!name.empty() && name.front() != ' ' && name.back() != ' ', "no empty or padded name");
    Check(stored.insert(name).second, "no name twice");
    longest = std::max(longest, name.size());
  }
  if (!scan.failed) {
    Check(list.maxNameLength == static_cast<std::int32_t>(longest), "the longest name's length");
  }
  Check(list.maxNameLength == want.maxNameLength, "maxNameLength as one by one");
  return 0;
}

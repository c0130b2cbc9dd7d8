// Any bytes as a wcGATE log, read by the log reader and split into names
// that go to the distinct collection, as the scan does. The first four bytes
// choose how: the reader's block size and hold limit, whether the file can
// seek, and how short the platform's reads are. The log itself is held in
// memory behind a platform that serves only reads and seeks; from a log that
// cannot seek, long lines go through the reader's (real) temporary file.
//
// Checks: nothing crashes or throws; the collection is exactly what a plain
// reading of the line rules gives (the same names in first-met order, or the
// store's refusal of the 5,001st); and the stored names keep their
// invariants: distinct, not empty, no blank at either end, maxNameLength the
// longest; the spinner stepped once per name handed on.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/spinner.h"
#include "failure/failure.h"
#include "fakes.h"
#include "fuzz_check.h"
#include "log_fixtures.h"
#include "logscan/group_collection.h"
#include "logscan/log_reader.h"
#include "logscan/split_group_list.h"
#include "store/string_store.h"

namespace grpaudit::fuzz {
namespace {

constexpr int kLogFd = 1000;

// The log in memory, at descriptor kLogFd; the reader's temporary file is a
// real one.
class MemoryLog : public testing::FakePlatform {
 public:
  MemoryLog(std::string_view bytes, bool seekable, std::size_t readCap)
      : bytes_(bytes), seekable_(seekable), readCap_(readCap) {}

  int CreateTemporary(int& fd) override {
    Check(!seekable_ && spillFd_ < 0, "one temporary file, and only for a pipe");
    const int error = FakePlatform::CreateTemporary(fd);
    if (error == 0) spillFd_ = fd;
    return error;
  }
  int Write(int fd, const void* data, std::size_t size) override {
    Check(fd == spillFd_, "writes only the temporary file");
    return FakePlatform::Write(fd, data, size);
  }
  int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override {
    if (fd == spillFd_) return FakePlatform::Read(fd, buffer, size, got);
    Check(fd == kLogFd, "reads only the log and the temporary file");
    got = std::min({size, readCap_, bytes_.size() - position_});
    std::memcpy(buffer, bytes_.data() + position_, got);
    position_ += got;
    return 0;
  }
  int Seek(int fd, std::int64_t position) override {
    if (fd == spillFd_) return FakePlatform::Seek(fd, position);
    Check(fd == kLogFd, "seeks only in the log and the temporary file");
    if (!seekable_) return ESPIPE;
    Check(position >= 0 && static_cast<std::size_t>(position) <= bytes_.size(), "seek in the file");
    position_ = static_cast<std::size_t>(position);
    return 0;
  }

 private:
  std::string_view bytes_;
  bool seekable_;
  std::size_t readCap_;
  std::size_t position_ = 0;
  int spillFd_ = -1;
};

std::string Fetch(const GroupList& groups, std::int16_t element) {
  std::string buffer(static_cast<std::size_t>(groups.maxNameLength), ' ');
  std::int32_t length = 0;
  std::int16_t status = 99, number = groups.storeNumber;
  StoreGet(length, number, element, buffer, status);
  Check(status == 0, "a stored name can be fetched");
  return buffer.substr(0, static_cast<std::size_t>(length));
}

}  // namespace
}  // namespace grpaudit::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grpaudit;
  using fuzz::Check;
  if (size < 4) return 0;
  const std::size_t blockSize = 1 + (data[0] | (data[1] & 0x1F) << 8);
  const bool seekable = (data[3] & 1) != 0;
  const std::size_t readCap = data[3] >> 1 == 0 ? SIZE_MAX : data[3] >> 1;
  const std::string_view log(reinterpret_cast<const char*>(data) + 4, size - 4);

  fuzz::MemoryLog file(log, seekable, readCap);
  testing::Harness h;
  constexpr char kGlyphs[] = "\\|/-";
  Spinner spinner(h.console, kGlyphs, 13, 60);
  GroupCollection groups(testing::SetUpNewsgroupStore());
  bool ended = false;
  try {
    testing::ReportCollector collector;
    LogReader reader(file, fuzz::kLogFd, blockSize);
    reader.Read(collector);
    for (const std::string& list : collector.reports) SplitGroupList(list, groups, spinner);
  } catch (const Failure& failure) {
    Check(failure.status == 8 && failure.element == 5001, "the 5,001st name is refused");
    ended = true;
  }

  // What the one-by-one collection of the plain reading's names gives.
  const std::vector<std::string> handedOn = testing::ReferenceNames(log);
  std::vector<std::string> distinct;
  std::set<std::string> seen;
  std::size_t handed = 0;
  for (const std::string& name : handedOn) {
    ++handed;
    if (seen.insert(name).second) distinct.push_back(name);
    if (distinct.size() > 5000) break;
  }
  if (distinct.size() > 5000) {
    Check(ended, "the 5,001st name ends the scan");
    distinct.pop_back();
  } else {
    Check(!ended, "a log of at most 5,000 names is read to its end");
  }
  const char shown = static_cast<char>(h.console.Model().At(0, 13, 60).character);
  Check(shown == (handed == 0 ? ' ' : kGlyphs[(handed - 1) % 4]),
        "the spinner steps once per name");

  const GroupList& list = groups.List();
  Check(list.count == static_cast<std::int16_t>(distinct.size()), "the count of names");
  std::size_t longest = 0;
  std::set<std::string> stored;
  for (std::int16_t e = 1; e <= list.count; ++e) {
    const std::string name = fuzz::Fetch(list, e);
    Check(name == distinct[static_cast<std::size_t>(e - 1)], "the names in first-met order");
    Check(!name.empty() && name.front() != ' ' && name.back() != ' ', "no empty or padded name");
    Check(stored.insert(name).second, "no name twice");
    longest = std::max(longest, name.size());
  }
  Check(list.maxNameLength == static_cast<std::int32_t>(longest), "the longest name's length");

  std::int16_t release = kStoreReleaseAll, number = list.storeNumber, count = 0, status = 0;
  std::int32_t budget = 0;
  StoreControl(release, number, budget, count, status);
  return 0;
}

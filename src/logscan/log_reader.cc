#include "logscan/log_reader.h"

#include <string.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/dos_error.h"
#include "failure/failure.h"

namespace grpaudit {
namespace {

constexpr std::size_t kNotFound = std::string_view::npos;
constexpr std::size_t kMarkerLength = kNotExistMarker.size();
// The marker is looked for by its '(', a byte that ordinary log text seldom
// holds, so most lines cost one memchr that finds nothing.
constexpr std::size_t kParen = kNotExistMarker.find('(');
constexpr char kCtrlZ = 0x1A;

[[noreturn]] void Fail(int error) { throw Failure::Platform(dos::FailureNumberForErrno(error)); }

void AppendWithoutNuls(std::string& text, const char* data, std::size_t size) {
  const char* end = data + size;
  while (data < end) {
    const void* nul = std::memchr(data, 0, static_cast<std::size_t>(end - data));
    if (nul == nullptr) {
      text.append(data, static_cast<std::size_t>(end - data));
      return;
    }
    text.append(data, static_cast<std::size_t>(static_cast<const char*>(nul) - data));
    data = static_cast<const char*>(nul) + 1;
  }
}

// The first marker in `text` that begins at `from` or later.
std::size_t FindMarker(std::string_view text, std::size_t from) {
  if (text.size() < kMarkerLength) return kNotFound;
  const std::size_t parenLimit = text.size() - kMarkerLength + kParen + 1;
  for (std::size_t k = from + kParen; k < parenLimit; ++k) {
    const void* hit = std::memchr(text.data() + k, '(', parenLimit - k);
    if (hit == nullptr) return kNotFound;
    k = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    if (text.compare(k - kParen, kMarkerLength, kNotExistMarker) == 0) return k - kParen;
  }
  return kNotFound;
}

}  // namespace

LogReader::LogReader(dos::Platform& platform, int fd, std::size_t blockSize, std::size_t holdLimit)
    : platform_(platform),
      fd_(fd),
      holdLimit_(std::max(holdLimit, kMarkerLength)),
      seekable_(platform.Seek(fd, 0) == 0),
      block_(std::max<std::size_t>(blockSize, 1)) {}

LogReader::~LogReader() {
  // The temporary file only ever held copies; closing it loses nothing.
  if (spillFd_ >= 0) platform_.Close(spillFd_);
}

bool LogReader::NextReport(std::string& listText) {
  for (;;) {
    if (pos_ == end_ && !Refill()) return false;
    if (!lineOpen_) {
      if (takeLF_) {
        takeLF_ = false;
        if (block_[pos_] == '\n') {
          ++pos_;
          continue;
        }
      }
    }
    if (!blockHasNul_ && (!lineOpen_ || decided_) && SkipLinesWithoutMarker()) continue;
    if (!lineOpen_) OpenLine();
    const std::size_t lineEnd = FindLineEnd(pos_);
    const bool reported = !decided_ && Examine(pos_, lineEnd, listText);
    if (lineEnd == end_) {
      lastWasLineLF_ = block_[end_ - 1] == '\n';
      pos_ = end_;
    } else {
      lineOpen_ = false;
      takeLF_ = true;
      pos_ = lineEnd + 1;
    }
    if (reported) return true;
  }
}

bool LogReader::Refill() {
  if (inputEnded_) return false;
  std::size_t got = 0;
  if (int error = platform_.Read(fd_, block_.data(), block_.size(), got)) Fail(error);
  blockOffset_ = nextOffset_;
  nextOffset_ += static_cast<std::int64_t>(got);
  if (const void* z = std::memchr(block_.data(), kCtrlZ, got)) {
    got = static_cast<std::size_t>(static_cast<const char*>(z) - block_.data());
    inputEnded_ = true;
  } else if (got == 0) {
    inputEnded_ = true;
  }
  pos_ = 0;
  end_ = got;
  lineStart_ = 0;
  nextParen_ = 0;
  blockHasNul_ = std::memchr(block_.data(), 0, got) != nullptr;
  return got > 0;
}

void LogReader::OpenLine() {
  lineOpen_ = true;
  decided_ = false;
  text_.clear();
  dropped_ = 0;
  lineStart_ = pos_;
  lastWasLineLF_ = false;
  lineOffset_ = blockOffset_ + static_cast<std::int64_t>(pos_);
}

// The line-ending CR at `from` or later, or end_ when the line goes on past
// this block. A CR right after an LF of the line is part of the line.
std::size_t LogReader::FindLineEnd(std::size_t from) {
  const char* data = block_.data();
  for (std::size_t i = from; i < end_;) {
    const void* hit = std::memchr(data + i, '\r', end_ - i);
    if (hit == nullptr) break;
    const auto cr = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    const bool afterLineLF = cr > lineStart_ ? data[cr - 1] == '\n' : lastWasLineLF_;
    if (!afterLineLF) return cr;
    i = cr + 1;
  }
  return end_;
}

// Passes over the lines before the one that holds the block's next marker
// (all of them when there is none) in one step: they cannot count, so they
// need not be looked at one by one. True when it moved on.
bool LogReader::SkipLinesWithoutMarker() {
  const std::size_t marker = FindMarkerInBlock(pos_, end_);
  const std::size_t cr = LastSureLineEnd(pos_, marker == kNotFound ? end_ : marker);
  if (cr == kNotFound) return false;
  lineOpen_ = false;
  takeLF_ = true;
  pos_ = cr + 1;
  return true;
}

// The last CR in (from, to) of the block that surely ends a line: one whose
// byte before is not an LF. A CR right after an LF may or may not end its
// line; passing over it only leaves more to the line-by-line reading.
std::size_t LogReader::LastSureLineEnd(std::size_t from, std::size_t to) const {
  const char* data = block_.data();
  while (to > from + 1) {
    // memrchr (glibc) searches backwards as fast as memchr forwards; the
    // distance is about one line.
    const void* hit = ::memrchr(data + from + 1, '\r', to - from - 1);
    if (hit == nullptr) return kNotFound;
    const auto cr = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    if (data[cr - 1] != '\n') return cr;
    to = cr;
  }
  return kNotFound;
}

// The first marker lying wholly in [from, to) of the block, found through the
// remembered next '(' so that lines without one cost no search of their own.
std::size_t LogReader::FindMarkerInBlock(std::size_t from, std::size_t to) {
  const char* data = block_.data();
  std::size_t k = from + kParen;
  for (;;) {
    if (nextParen_ < k) {
      const void* hit = k < end_ ? std::memchr(data + k, '(', end_ - k) : nullptr;
      nextParen_ =
          hit != nullptr ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : end_;
    }
    if (nextParen_ + (kMarkerLength - kParen) > to) return kNotFound;
    const std::size_t start = nextParen_ - kParen;
    if (std::memcmp(data + start, kNotExistMarker.data(), kMarkerLength) == 0) return start;
    k = nextParen_ + 1;
  }
}

// Looks for the marker in the line's bytes [from, to) of this block, which
// follow whatever the line held before. True when the line counts.
bool LogReader::Examine(std::size_t from, std::size_t to, std::string& listText) {
  const char* piece = block_.data() + from;
  const std::size_t size = to - from;
  if (text_.empty() && dropped_ == 0 && !blockHasNul_) {
    // The piece is all of the line's text so far: look in the block itself.
    const std::size_t marker = FindMarkerInBlock(from, to);
    if (marker != kNotFound) return Decide(marker - from + 1, piece, listText);
    if (to < end_) return false;
    text_.assign(piece, size);
  } else {
    const std::size_t held = text_.size();
    if (blockHasNul_) {
      AppendWithoutNuls(text_, piece, size);
    } else {
      text_.append(piece, size);
    }
    // A marker that begins before the held text's last 20 characters would
    // have been found already.
    const std::size_t marker =
        FindMarker(text_, held > kMarkerLength - 1 ? held - (kMarkerLength - 1) : 0);
    if (marker != kNotFound) {
      return Decide(dropped_ + marker + 1, dropped_ == 0 ? text_.data() : nullptr, listText);
    }
  }
  if (to == end_ && text_.size() > holdLimit_) LetGoOfFront();
  return false;
}

// Keeps only the held text's last 20 characters, where a marker may begin.
// What a pipe cannot give again goes to the temporary file first.
void LogReader::LetGoOfFront() {
  const std::size_t letGo = text_.size() - (kMarkerLength - 1);
  if (!seekable_) {
    if (spillFd_ < 0) {
      int fd = -1;
      if (int error = platform_.CreateTemporary(fd)) Fail(error);
      spillFd_ = fd;
    }
    if (dropped_ == 0) SeekTo(spillFd_, 0);  // the line's text starts the file afresh
    if (int error = platform_.Write(spillFd_, text_.data(), letGo)) Fail(error);
  }
  text_.erase(0, letGo);
  dropped_ += letGo;
}

// The line's first marker begins at `position`. `text` is the line's text
// from position 1, or nullptr when the front was let go. True when the line
// counts; listText then holds its characters 3 to `position`.
bool LogReader::Decide(std::size_t position, const char* text, std::string& listText) {
  decided_ = true;
  const bool counts = position >= 5;
  if (counts) {
    if (text != nullptr) {
      listText.assign(text + 2, position - 2);
    } else {
      ReadAgain(position, listText);
    }
  }
  text_.clear();
  return counts;
}

// The line's characters 3 to `position` when its front was let go: from the
// log itself, or from a pipe's temporary file (its first dropped_
// characters) and the held text (the rest, the marker's start among them).
void LogReader::ReadAgain(std::size_t position, std::string& listText) {
  listText.clear();
  if (seekable_) {
    SeekTo(fd_, lineOffset_);
    ReadBack(fd_, position, listText);
    SeekTo(fd_, nextOffset_);
  } else {
    SeekTo(spillFd_, 0);
    ReadBack(spillFd_, dropped_, listText);
    listText.append(text_, 0, position - dropped_);
  }
}

// Reads `fd` on from where it stands until `count` characters of text (NULs
// not counted) have come, and appends those from the third on to listText.
void LogReader::ReadBack(int fd, std::size_t count, std::string& listText) {
  std::vector<char> buffer(block_.size());
  std::string chunk;
  std::size_t done = 0;  // characters read back so far
  while (done < count) {
    std::size_t got = 0;
    if (int error = platform_.Read(fd, buffer.data(), buffer.size(), got)) Fail(error);
    if (got == 0) Fail(EIO);  // the file was cut short under us
    chunk.clear();
    AppendWithoutNuls(chunk, buffer.data(), got);
    const std::size_t before = done;
    done += chunk.size();
    const std::size_t first = std::max<std::size_t>(before, 2);
    const std::size_t last = std::min(done, count);
    if (first < last) listText.append(chunk, first - before, last - first);
  }
}

void LogReader::SeekTo(int fd, std::int64_t offset) {
  if (int error = platform_.Seek(fd, offset)) Fail(error);
}

}  // namespace grpaudit

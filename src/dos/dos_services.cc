#include "dos/dos_services.h"

#include <algorithm>
#include <cerrno>
#include <span>
#include <string_view>
#include <unordered_set>

#include "dos/dos_error.h"
#include "dos/dos_path.h"
#include "dos/string_argument.h"
#include "platform/host_paths.h"
#include "platform/separator.h"

namespace grpaudit::dos {
namespace {

// A name argument: its characters up to the first NUL.
std::string_view ZeroTerminated(std::span<const char> text) {
  std::string_view view(text.data(), text.size());
  return view.substr(0, view.find('\0'));
}

// Writes `text` and a NUL into `into` from its first character when both fit;
// false (and nothing written) when they do not.
bool PutZeroTerminated(std::span<char> into, std::string_view text) {
  if (text.size() + 1 > into.size()) return false;
  std::copy(text.begin(), text.end(), into.begin());
  into[text.size()] = '\0';
  return true;
}

// "/home/sysop" (or "C:\BBS\") as DOS reports it: "home\sysop" ("BBS"), and
// "" for the root; `drive` gets the drive's number.
std::string DosForm(std::string_view host, std::int16_t& drive) {
  std::string text;
  for (char c : platform::WithoutDrive(host, drive)) {
    if (platform::IsSeparator(c)) {
      if (!text.empty() && text.back() != '\\') text.push_back('\\');
    } else {
      text.push_back(c);
    }
  }
  if (!text.empty() && text.back() == '\\') text.pop_back();
  if (!text.empty() && text.front() == '\\') text.erase(0, 1);
  // A network share (Windows' \\server\share) has no drive to stand for
  // it: its leading \\ stays, so that the text still names the share.
  if (platform::ShareLength(host) > 0) text.insert(0, "\\\\");
  return text;
}

bool EndsInSeparator(std::string_view text) {
  return !text.empty() && platform::IsSeparator(text.back());
}

// One spelling for the spellings of a directory that differ only in their
// separators: "/usr/wc", "/usr//wc/" and "\usr\wc" all name the same one.
std::string SameDirectoryKey(std::string_view element) {
  std::string key;
  for (char c : element) {
    const bool separator = platform::IsSeparator(c);
    if (separator && !key.empty() && key.back() == '/') continue;
    key.push_back(separator ? '/' : c);
  }
  if (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

}  // namespace

DosServices::DosServices(platform::Platform& platform) : platform_(platform) {}

DosServices::~DosServices() { CloseAllFiles(); }

std::size_t DosServices::DirectoryRoom() {
  std::string host;
  if (platform_.CurrentDirectory(host) != 0) return kMaxPathLength;
  std::int16_t drive = 0;
  return std::max<std::size_t>(kMaxPathLength, DosForm(host, drive).size() + 1);
}

void DosServices::CurrentDirectory(std::int16_t& /*function*/, std::int16_t& drive,
                                   std::string& directory, std::int16_t& status) {
  std::span<char> room = GetStringArgument(directory);
  std::string host;
  const int error = platform_.CurrentDirectory(host);
  std::int16_t current = kCurrentDrive;  // when the directory cannot be read
  const std::string text = error == 0 ? DosForm(host, current) : std::string();
  const int asked = drive & 0xFF;
  if (room.empty()) {
    status = 0;
  } else if (asked != 0 && asked != current) {
    status = CheckDosResult(platform::kInvalidDrive);
  } else {
    status = CheckDosResult(error);
    if (status == 0 && !PutZeroTerminated(room, text)) {
      status = CheckDosResult(ENAMETOOLONG);
    }
  }
  drive = static_cast<std::int16_t>((drive & 0xFF00) | current);
}

int DosServices::LookUp(std::string_view dosPath, bool directories) {
  std::string host;
  if (int error = ResolvePath(platform_, dosPath, host)) return error;
  bool isDirectory = false;
  if (int error = platform_.IsDirectory(host, isDirectory)) return error;
  return isDirectory && !directories ? ENOENT : 0;
}

void DosServices::SearchPath(std::string& name, std::int16_t& attribute, std::string& directory,
                             std::int16_t& status) {
  const std::string fileName(ZeroTerminated(GetStringArgument(name)));
  const bool directories = (attribute & 0x10) != 0;
  status = DosStatus(2);
  if (fileName.empty()) return;
  std::span<char> room = GetStringArgument(directory);
  if (CheckDosResult(LookUp(fileName, directories)) == 0) {
    if (PutZeroTerminated(room, "")) status = 0;
    return;
  }
  std::optional<std::string> path = platform_.GetEnv("PATH");
  if (!path) return;
  // A directory named twice is looked in once: a look-up that fails may list
  // the whole directory for a name in another case.
  std::unordered_set<std::string> searched;
  for (const std::string& element : platform::PathElements(*path)) {
    if (!searched.insert(SameDirectoryKey(element)).second) continue;
    std::string candidate(element);
    if (!EndsInSeparator(element)) candidate.push_back('\\');
    candidate += fileName;
    // Whatever stops a look-up (no file, no directory, a device error) only
    // sends the search on to the next element.
    if (CheckDosResult(LookUp(candidate, directories)) == 0 && PutZeroTerminated(room, element)) {
      status = 0;
      return;
    }
  }
}

void DosServices::OpenFile(std::int16_t& /*function*/, std::string& name, std::int16_t& accessCode,
                           std::int16_t& /*attribute*/, std::int16_t& handle,
                           std::int16_t& status) {
  const std::string_view path = ZeroTerminated(GetStringArgument(name));
  if (path.empty()) {
    std::optional<int> descriptor = handles_.Find(handle);
    if (!descriptor) {
      status = CheckDosResult(EBADF);
      return;
    }
    // The descriptor is gone after close(), even when close() reports an error.
    handles_.Remove(handle);
    status = CheckDosResult(platform_.Close(*descriptor));
    return;
  }
  if ((accessCode & 0x07) != 0) {
    status = DosStatus(12);  // invalid access code: only reading is offered
    return;
  }
  std::string host;
  int error = ResolvePath(platform_, path, host);
  int descriptor = -1;
  if (error == 0) error = platform_.OpenRegular(host, descriptor);
  if (error == 0) {
    if (std::optional<std::int16_t> added = handles_.Add(descriptor)) {
      handle = *added;
    } else {
      platform_.Close(descriptor);
      error = EMFILE;
    }
  }
  status = CheckDosResult(error);
}

void DosServices::ReadBlock(std::int16_t& handle, std::int16_t& /*function*/,
                            std::string& destination, std::int16_t& count, std::int16_t& status) {
  std::optional<int> descriptor = handles_.Find(handle);
  if (!descriptor) {
    status = CheckDosResult(EBADF);
    return;
  }
  std::span<char> room = GetStringArgument(destination);
  // DOS counts are unsigned 16-bit; never more than the destination holds.
  const std::size_t wanted = std::min<std::size_t>(static_cast<std::uint16_t>(count), room.size());
  std::size_t delivered = 0;
  while (delivered < wanted) {
    std::size_t got = 0;
    int error = platform_.Read(*descriptor, room.data() + delivered, wanted - delivered, got);
    if (error != 0) {
      status = CheckDosResult(error);
      return;
    }
    if (got == 0) break;
    delivered += got;
  }
  count = static_cast<std::int16_t>(delivered);
  status = CheckDosResult(0);
}

void DosServices::CloseAllFiles() {
  for (int descriptor : handles_.RemoveAll()) platform_.Close(descriptor);
}

}  // namespace grpaudit::dos

// The search keeps DOS's order and its composed paths. Two host facts shape
// it: a WCHOME or PATH element may end in '/', which already separates and is
// not doubled; and a PATH element is a host path such as /usr/local/wc, which
// already names the root, so it gets only the drive ("C:/usr/local/wc\")
// instead of "C:\" in front. A relative PATH element is taken below the root,
// as DOS takes one without a drive; on Windows it is read from the current
// directory, as Windows reads it. The directory texts found through the
// current directory or PATH keep the host's case, where DOS would give them
// upper-cased: on a file system that tells case apart, the upper-cased text
// names another directory when one differs only in case (with another
// MAKEWILD.DAT, or none), and each of its names would be found only by
// listing the directory above it.

#include "wildcat/locate_makewild.h"

#include <string>

#include "dos/dos_path.h"
#include "dos/dos_services.h"
#include "failure/failure.h"
#include "platform/host_paths.h"
#include "platform/separator.h"

namespace grpaudit {
namespace {

constexpr char kMakewild[] = "MAKEWILD.DAT";
constexpr std::int16_t kCurrentDirectoryFunction = 1;

bool AllBlanks(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

std::int16_t Count(platform::Platform& platform, const std::string& path) {
  return dos::CountMatchingFiles(platform, path);
}

// What a directory service wrote: up to its NUL.
std::string DirectoryText(const std::string& buffer) { return buffer.substr(0, buffer.find('\0')); }

// Gives a directory text without a drive the current drive, so that it
// names a directory from the root; a system path (\\?\) and a network share
// are left alone, and so is a relative PATH element where the host reads it
// from the current directory (`fromPath`).
std::string WithDrive(const std::string& directory, std::int16_t drive, bool fromPath) {
  if (platform::IsSystemPath(directory) || platform::ShareLength(directory) > 0) return directory;
  if (directory.size() >= 3 && directory[1] == ':' && platform::IsSeparator(directory[2]))
    return directory;
  if (fromPath && platform::RelativePathFromCurrentDirectory() && !directory.empty() &&
      !platform::IsSeparator(directory.front())) {
    return directory;
  }
  std::string prefix{static_cast<char>(drive + 64), ':'};
  if (directory.empty() || !platform::IsSeparator(directory.front())) prefix.push_back('\\');
  return prefix + directory;
}

}  // namespace

std::string LocateMakewild(platform::Platform& platform, dos::DosServices& services) {
  std::string home = platform.GetEnv("WCHOME").value_or("");
  if (!home.empty()) {
    // Taken as it stands: no trimming, no change of case.
    if (!platform::IsSeparator(home.back())) home.push_back('\\');
    if (Count(platform, home + kMakewild) > 0) return home + kMakewild;
  }

  const std::string notFound = std::string("Unable to locate ") + kMakewild + " in the DOS path.";
  // Room for the current directory however deep it is: the file may sit in it.
  const std::size_t room = services.DirectoryRoom();
  std::string searchDir(room, ' ');
  std::int16_t function = kCurrentDirectoryFunction, drive = 0, attribute = 0, status = 0;
  services.CurrentDirectory(function, drive, searchDir, status);
  const bool fromPath = Count(platform, kMakewild) == 0;
  if (fromPath) {
    searchDir.assign(room, ' ');
    std::string name = std::string(kMakewild) + '\0';
    services.SearchPath(name, attribute, searchDir, status);
  }
  if (AllBlanks(searchDir)) throw Failure::Explained(notFound, status);

  std::string directory = WithDrive(DirectoryText(searchDir), drive, fromPath);
  if (!platform::IsSeparator(directory.back())) directory.push_back('\\');
  std::string path = directory + kMakewild;
  if (Count(platform, path) < 1) throw Failure::Explained(notFound, status);
  return path;
}

}  // namespace grpaudit

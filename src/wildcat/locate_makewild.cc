// The search keeps DOS's order and its composed paths. Two host facts shape
// it: a WCHOME or PATH element may end in '/', which already separates and is
// not doubled; and a PATH element is a host path such as /usr/local/wc, which
// already names the root, so it gets only the drive ("C:/USR/LOCAL/WC\")
// instead of "C:\" in front. A relative PATH element is taken below the root,
// as DOS takes one without a drive. The directory texts found through the
// current directory or PATH are upper-cased; the case-insensitive path rules
// find them all the same.

#include "wildcat/locate_makewild.h"

#include <string>

#include "dos/dos_services.h"
#include "driver/error_path.h"
#include "dos/probes.h"
#include "driver/program_state.h"

namespace grpaudit {
namespace {

constexpr char kMakewild[] = "MAKEWILD.DAT";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool AllBlanks(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

std::int16_t Count(ProgramState& state, const std::string& path) {
  std::string pattern = path + '\0';
  CountMatchingFiles(state.platform, pattern, state.matchCount);
  return state.matchCount;
}

// What a directory service wrote: up to its NUL, a-z upper-cased.
std::string DirectoryText(const std::string& buffer) {
  std::string text = buffer.substr(0, buffer.find('\0'));
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Gives a directory text without a drive the current drive, so that it
// names a directory from the root.
std::string WithDrive(const std::string& directory, std::int16_t drive) {
  if (directory.size() >= 3 && directory[1] == ':' && IsSeparator(directory[2])) return directory;
  std::string prefix{static_cast<char>(drive + 64), ':'};
  if (directory.empty() || !IsSeparator(directory.front())) prefix.push_back('\\');
  return prefix + directory;
}

}  // namespace

void LocateMakewild(ProgramState& state) {
  state.makewildName = kMakewild;
  std::string home = state.platform.GetEnv("WCHOME").value_or("");
  if (!home.empty()) {
    // Taken as it stands: no trimming, no change of case.
    if (!IsSeparator(home.back())) home.push_back('\\');
    if (Count(state, home + kMakewild) > 0) {
      state.makewildPath = home + kMakewild;
      state.errorText.clear();
      return;
    }
  }

  state.errorText = "Unable to locate " + state.makewildName + " in the DOS path.";
  state.searchDir.assign(dos::kMaxPathLength, ' ');
  state.currentDrive = 0;
  state.searchAttribute = 0;
  state.serviceFunction = 1;
  state.services.CurrentDirectory(state.serviceFunction, state.currentDrive, state.searchDir,
                                  state.ECode);
  if (Count(state, kMakewild) == 0) {
    state.searchDir.assign(dos::kMaxPathLength, ' ');
    std::string name = std::string(kMakewild) + '\0';
    state.services.SearchPath(name, state.searchAttribute, state.searchDir, state.ECode);
  }
  if (AllBlanks(state.searchDir)) ErrorTrap(state, 0);

  std::string directory = WithDrive(DirectoryText(state.searchDir), state.currentDrive);
  if (!IsSeparator(directory.back())) directory.push_back('\\');
  state.makewildName = directory + kMakewild;
  if (Count(state, state.makewildName) < 1) ErrorTrap(state, 0);
  state.makewildPath = state.makewildName;
  state.errorText.clear();
}

}  // namespace grpaudit

// DOS paths on the host file system.
//
// A path is cut into its names and walked from the root ("C:" or a leading
// separator; on Windows also a \\server\share, or a drive's current
// directory for "Z:" without a separator) or from the host's current
// directory. Host paths built on the
// way stay relative when the DOS path was relative, so the host resolves "."
// and ".." itself and the current directory is never asked for. The names
// are tried exactly first, as many at once as stand so (a few stats); only
// for a name that fails so is its directory listed for one that differs in
// case.
//
// Wildcards follow a simple rule rather than DOS's 8.3 one: `*` matches any
// run of characters (also none, also dots), `?` exactly one character. So
// "*.*" matches names that contain a dot, "*" every name. In the root, "." and
// ".." are not counted, as DOS has no such entries there.

#include "dos/dos_path.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include "platform/host_paths.h"
#include "platform/separator.h"

namespace grpaudit::dos {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// `*` any run, `?` one character, everything else ASCII case-insensitively.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string_view UpToNul(std::string_view path) { return path.substr(0, path.find('\0')); }

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != name.npos; }

struct ParsedPath {
  bool rooted = false;
  std::string root = "/";  // the host path of the root a rooted path starts from
  bool trailingSeparator = false;
  std::vector<std::string_view> names;
};

// Cuts `path` (up to a NUL) into its names. Fails only for a drive the
// host does not have.
int Parse(std::string_view path, ParsedPath& parsed) {
  path = path.substr(0, path.find('\0'));
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    // Without a separator after it, a drive names the directory the host
    // takes it for: the root on POSIX, the drive's current one on Windows.
    const bool fromRoot = path.size() > 2 && platform::IsSeparator(path[2]);
    parsed.root =
        fromRoot ? platform::DriveRoot(path[0]) : platform::DriveCurrentDirectory(path[0]);
    if (parsed.root.empty()) return platform::kInvalidDrive;
    parsed.rooted = true;
    path.remove_prefix(2);
  } else if (const std::size_t share = platform::ShareLength(path)) {
    // A network share is a root of its own, not the current drive's.
    parsed.root = std::string(path.substr(0, share));
    parsed.rooted = true;
    path.remove_prefix(share);
  }
  if (!path.empty() && platform::IsSeparator(path.front())) parsed.rooted = true;
  parsed.trailingSeparator = !path.empty() && platform::IsSeparator(path.back());
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && platform::IsSeparator(path[i])) ++i;
    std::size_t start = i;
    while (i < path.size() && !platform::IsSeparator(path[i])) ++i;
    if (i > start) parsed.names.push_back(path.substr(start, i - start));
  }
  return 0;
}

void Append(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
}

std::string Join(const std::string& directory, std::string_view name) {
  std::string joined = directory;
  Append(joined, name);
  return joined;
}

// `host` with the names [from, to) joined on, in one pass: a path of many
// names is never copied once per name.
std::string JoinAll(const std::string& host, const std::vector<std::string_view>& names,
                    std::size_t from, std::size_t to) {
  std::string joined = host;
  for (std::size_t i = from; i < to; ++i) Append(joined, names[i]);
  return joined;
}

// Steps from the directory `host` into `name`. On success `host` names the
// entry and `isDirectory` tells what it is. ENOENT when nothing in the
// directory has that name in any case.
int Descend(platform::Platform& platform, std::string& host, std::string_view name,
            bool& isDirectory) {
  std::string exact = Join(host, name);
  int error = platform.IsDirectory(exact, isDirectory);
  if (error == 0) {
    host = std::move(exact);
    return 0;
  }
  if (error != ENOENT) return error;
  std::vector<platform::DirEntry> entries;
  if (int listError = platform.ListDirectory(host, entries)) return listError;
  const platform::DirEntry* best = nullptr;
  for (const platform::DirEntry& entry : entries) {
    if (EqualNoCase(entry.name, name) && (best == nullptr || entry.name < best->name)) {
      best = &entry;
    }
  }
  if (best == nullptr) return ENOENT;
  host = Join(host, best->name);
  // An entry that cannot be looked at (a dangling link) is no directory.
  bool directory = false;
  isDirectory = platform.IsDirectory(host, directory) == 0 && directory;
  return 0;
}

// Walks the directories `names` from the start the parse gave. A missing or
// non-directory step is ENOTDIR, DOS's "path not found".
// The host path of `typed` with every name as it stands; false when it names
// nothing there, or no name at all, or a drive the host does not have.
bool FindExactly(platform::Platform& platform, std::string_view typed, std::string& host,
                 bool& isDirectory, bool& trailingSeparator) {
  trailingSeparator = false;
  if (platform::IsSystemPath(typed)) {
    host = std::string(UpToNul(typed));
    return platform.IsDirectory(host, isDirectory) == 0;
  }
  ParsedPath parsed;
  if (Parse(typed, parsed) != 0 || parsed.names.empty()) return false;
  host.clear();
  // The drive as typed: on Windows "D:\x" is not the current drive's \x.
  if (parsed.rooted) host = parsed.root;
  host = JoinAll(host, parsed.names, 0, parsed.names.size());
  trailingSeparator = parsed.trailingSeparator;
  return platform.IsDirectory(host, isDirectory) == 0;
}

// How many of the names [from, to) after `host` are directories as they
// stand. A path that reaches a directory passes through directories only, so
// the answer is found by halving, with a few looks at a path as long as the
// whole: one look per name, at a path that grows by a name each time, made a
// path of many names (`./` over and over) quadratic.
std::size_t ExactDirectories(platform::Platform& platform, const std::string& host,
                             const std::vector<std::string_view>& names, std::size_t from,
                             std::size_t to) {
  auto reaches = [&](std::size_t count) {
    bool isDirectory = false;
    return platform.IsDirectory(JoinAll(host, names, from, from + count), isDirectory) == 0 &&
           isDirectory;
  };
  if (from == to || reaches(to - from)) return to - from;
  std::size_t found = 0, missed = to - from;
  while (missed - found > 1) {
    const std::size_t middle = found + (missed - found) / 2;
    (reaches(middle) ? found : missed) = middle;
  }
  return found;
}

// Walks into the first `count` names from the start the parse gave. A
// missing or non-directory step is ENOTDIR, DOS's "path not found".
int WalkDirectories(platform::Platform& platform, const ParsedPath& parsed, std::size_t count,
                    std::string& host) {
  host.clear();
  if (parsed.rooted) host = parsed.root;
  std::size_t done = 0;
  while (done < count) {
    const std::size_t exact = ExactDirectories(platform, host, parsed.names, done, count);
    host = JoinAll(host, parsed.names, done, done + exact);
    done += exact;
    if (done == count) break;
    // The name is not there as it stands: in another case, or not at all.
    bool isDirectory = false;
    int error = Descend(platform, host, parsed.names[done], isDirectory);
    if (error == ENOENT || (error == 0 && !isDirectory)) return ENOTDIR;
    if (error != 0) return error;
    ++done;
  }
  return 0;
}

}  // namespace

int ResolvePath(platform::Platform& platform, std::string_view dosPath, std::string& hostPath) {
  if (platform::IsSystemPath(dosPath)) {
    hostPath = std::string(UpToNul(dosPath));
    bool isDirectory = false;
    return platform.IsDirectory(hostPath, isDirectory);
  }
  ParsedPath parsed;
  if (int error = Parse(dosPath, parsed)) return error;
  if (parsed.names.empty()) {
    if (!parsed.rooted) return ENOENT;
    hostPath = parsed.root;
    return 0;
  }
  std::string host;
  if (int error = WalkDirectories(platform, parsed, parsed.names.size() - 1, host)) return error;
  std::string_view last = parsed.names.back();
  bool isDirectory = false;
  std::string parent = host;
  int error = Descend(platform, host, last, isDirectory);
  if (error == ENOENT) {
    hostPath = Join(parent, last);
    return ENOENT;
  }
  if (error != 0) return error;
  hostPath = std::move(host);
  return parsed.trailingSeparator && !isDirectory ? ENOTDIR : 0;
}

TypedPath MakeTypedPath(std::string_view typed) {
  TypedPath path{std::string(typed), std::string(typed), ""};
  for (char& c : path.upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::string_view shown = path.upper;
  std::string share;
  if (platform::IsSystemPath(shown) && shown[2] == '?') {
    shown.remove_prefix(4);
    if (shown.starts_with("UNC\\")) {
      shown.remove_prefix(4);
      share = "\\\\";
    }
  }
  path.dos = share + platform::ScreenBytes(shown);
  return path;
}

int ResolveTypedPath(platform::Platform& platform, const TypedPath& path, std::string& hostPath) {
  std::string host;
  bool isDirectory = false, trailingSeparator = false;
  if (FindExactly(platform, path.typed, host, isDirectory, trailingSeparator) &&
      (isDirectory || !trailingSeparator)) {
    hostPath = std::move(host);
    return 0;
  }
  return ResolvePath(platform, path.upper, hostPath);
}

bool ExistsAsTyped(platform::Platform& platform, const TypedPath& path) {
  std::string host;
  bool isDirectory = false, trailingSeparator = false;
  return FindExactly(platform, path.typed, host, isDirectory, trailingSeparator) &&
         !trailingSeparator;
}

std::int16_t CountMatchingFiles(platform::Platform& platform, std::string_view pattern) {
  if (platform::IsSystemPath(pattern)) {
    bool isDirectory = false;
    return platform.IsDirectory(std::string(UpToNul(pattern)), isDirectory) == 0 ? 1 : 0;
  }
  ParsedPath parsed;
  if (Parse(pattern, parsed) != 0) return 0;
  // A pattern that ends in a separator has no last name to match.
  if (parsed.names.empty() || parsed.trailingSeparator) return 0;
  std::string host;
  if (WalkDirectories(platform, parsed, parsed.names.size() - 1, host) != 0) return 0;
  std::string_view last = parsed.names.back();
  if (!HasWildcards(last)) {
    bool isDirectory = false;
    return Descend(platform, host, last, isDirectory) == 0 ? 1 : 0;
  }
  std::vector<platform::DirEntry> entries;
  if (platform.ListDirectory(host, entries) != 0) return 0;
  const bool root = platform::IsDriveRoot(host);
  int count = 0;
  for (const platform::DirEntry& entry : entries) {
    if (root && (entry.name == "." || entry.name == "..")) continue;
    if (WildcardMatch(last, entry.name)) ++count;
  }
  return static_cast<std::int16_t>(std::min(count, int{std::numeric_limits<std::int16_t>::max()}));
}

}  // namespace grpaudit::dos

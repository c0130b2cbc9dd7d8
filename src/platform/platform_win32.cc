// The platform on Windows. Names are UTF-8 inside the program and go to the
// system through the wide-character API, so names outside the ANSI code page
// work. Results are errno values, as on POSIX: each Windows error is mapped
// to the errno that names the same condition, so the failure numbers and DOS
// codes come out as they do there.
//
// Descriptors are small integers standing for the handles in a table here.
// Files are opened sharing everything but deletion of the report's
// temporary file, which the console-control handler must be able to remove
// while the file is still open.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cerrno>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/host_errors.h"
#include "platform/platform.h"
#include "platform/wide_text.h"

namespace grpaudit::platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Another program (a viewer, an indexer, a virus scanner) may hold the
// report open for a moment; the replacement is retried for about a second.
constexpr int kReplaceAttempts = 20;
constexpr DWORD kReplacePauseMs = 50;

int ErrnoFor(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_INVALID_DRIVE:
      return kInvalidDrive;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return ENAMETOOLONG;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case 1295:  // ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64 does not name
      return ENOSPC;
    case ERROR_NOT_READY:
      return kNoMedium;
    case ERROR_WRONG_DISK:
      return kWrongMedium;
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
      return ENXIO;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return EIO;
    default:
      return EINVAL;  // failure 57, DOS's general failure
  }
}

int LastError() { return ErrnoFor(::GetLastError()); }

// The full form of `wide`, or `wide` itself when the system cannot say.
std::wstring FullName(const std::wstring& wide) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return wide;
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);
  }
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, wcslen(prefix), prefix) == 0;
}

// \\?\ and \\.\ paths, which the system takes as they stand.
bool IsVerbatim(const std::wstring& wide) {
  return StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\");
}

// Beyond this many characters a full path may not reach the system
// without \\?\ in front: MAX_PATH less room for a file name of 8.3 in a
// directory, which is the limit of directories.
constexpr std::size_t kPlainPathLimit = MAX_PATH - 12;

// `full` (a full path) in a form that reaches the system however long it
// is: behind \\?\, or \\?\UNC\ for a share, when it is long.
std::wstring Reachable(const std::wstring& full) {
  if (full.size() < kPlainPathLimit || IsVerbatim(full)) return full;
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The name the system is given for `path`. A \\?\ or \\.\ path goes as it
// stands, and so does any other whose full form is short; a longer one
// goes in its full form behind \\?\, which takes it past MAX_PATH whether
// or not the system's long-path setting is on.
std::wstring SystemName(const std::string& path) {
  const std::wstring wide = Utf16FromUtf8(path);
  if (IsVerbatim(wide)) return wide;
  const std::wstring full = FullName(wide);
  return full.size() < kPlainPathLimit ? wide : Reachable(full);
}

// The absolute form of `path`, as the system is given it: ReplaceFileW
// refuses relative names.
std::wstring FullPath(const std::string& path) {
  const std::wstring wide = Utf16FromUtf8(path);
  return IsVerbatim(wide) ? wide : Reachable(FullName(wide));
}

// The attributes of `name`, or INVALID_FILE_ATTRIBUTES with the error set.
// GetFileAttributesW refuses some entries that can be opened all the same
// (a FIFO on a Unix file system under wine); one that opens is a file.
DWORD Attributes(const std::wstring& name) {
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES || ::GetLastError() != ERROR_INVALID_PARAMETER) {
    return attributes;
  }
  HANDLE h = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return INVALID_FILE_ATTRIBUTES;
  ::CloseHandle(h);
  return FILE_ATTRIBUTE_NORMAL;
}

bool IsConsole(HANDLE h) {
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && h != nullptr && ::GetFileType(h) == FILE_TYPE_CHAR &&
         ::GetConsoleMode(h, &mode) != 0;
}

class Win32Platform final : public Platform {
 public:
  int OpenRead(const std::string& path, int& fd) override {
    fd = -1;
    const std::wstring name = SystemName(path);
    const DWORD attributes = Attributes(name);
    // DOS cannot open a directory as a file.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return EISDIR;
    }
    HANDLE h = ::CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    fd = NewDescriptor(h);
    return 0;
  }

  // Only a file on a disk counts: a pipe, a console or a device is refused.
  int OpenRegular(const std::string& path, int& fd) override {
    if (int error = OpenRead(path, fd)) return error == EISDIR ? EACCES : error;
    if (::GetFileType(Find(fd)) != FILE_TYPE_DISK) {
      Close(fd);
      fd = -1;
      return EACCES;
    }
    return 0;
  }

  // The permissions come from the directory's inherited ACL, Windows' own
  // counterpart of the umask; `mode` only says whether the file is writable.
  int CreateNew(const std::string& path, unsigned mode, int& fd) override {
    fd = -1;
    const DWORD attributes = (mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    HANDLE h = ::CreateFileW(SystemName(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, attributes,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    fd = NewDescriptor(h);
    return 0;
  }

  // Windows has no files without a name; the report gets a fresh one.
  int CreateUnnamed(const std::string& /*directory*/, unsigned /*mode*/, int& fd) override {
    fd = -1;
    return EOPNOTSUPP;
  }

  int Link(int /*fd*/, const std::string& /*path*/) override { return EOPNOTSUPP; }

  // A run's file is open without FILE_SHARE_WRITE for its whole life; that
  // is all the hold there is, and no later run removes any file (see
  // LockDirectory), so none is told from a live one's.
  int RemoveLeftover(const std::string& /*path*/) override { return EOPNOTSUPP; }

  int Duplicate(int /*fd*/, int& copy) override {
    copy = -1;
    return EOPNOTSUPP;
  }

  int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    HANDLE h = Find(fd);
    if (h == INVALID_HANDLE_VALUE) return EBADF;
    DWORD n = 0;
    const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!::ReadFile(h, buffer, wanted, &n, nullptr)) {
      const DWORD error = ::GetLastError();
      // A pipe whose writer has gone has simply ended.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
      return ErrnoFor(error);
    }
    got = n;
    return 0;
  }

  // Not asked here: a wait on a disk file returns at once anyway.
  bool AlwaysReady(int) override { return false; }

  int WaitForInput(int fd, double seconds, bool& ready) override {
    ready = true;
    HANDLE h = Find(fd);
    if (h == INVALID_HANDLE_VALUE) return EBADF;
    const DWORD ms = static_cast<DWORD>(seconds * 1000 + 1);
    switch (::GetFileType(h)) {
      case FILE_TYPE_PIPE: {
        // A pipe has no handle to wait on: it is looked at every few
        // milliseconds.
        const ULONGLONG until = ::GetTickCount64() + ms;
        for (;;) {
          DWORD waiting = 0;
          if (!::PeekNamedPipe(h, nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0) return 0;
          if (::GetTickCount64() >= until) break;
          ::Sleep(5);
        }
        ready = false;
        return 0;
      }
      case FILE_TYPE_CHAR:
        ready = ::WaitForSingleObject(h, ms) == WAIT_OBJECT_0;
        return 0;
      default:
        return 0;
    }
  }

  // A console read waits for a key in every mode.
  bool ReadsReturnAtOnce(int /*fd*/) override { return false; }

  // A console opened by a name (CON, CONIN$, con.log) is the process's one
  // console, so it is the one that stdout writes to whenever stdout is a
  // console at all.
  bool IsOutputTerminal(int fd) override {
    return IsConsole(Find(fd)) && IsConsole(::GetStdHandle(STD_OUTPUT_HANDLE));
  }

  int Write(int fd, const void* data, std::size_t size) override {
    HANDLE h = Find(fd);
    if (h == INVALID_HANDLE_VALUE) return EBADF;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      DWORD n = 0;
      if (!::WriteFile(h, p, chunk, &n, nullptr)) return LastError();
      if (n == 0) return ENOSPC;
      p += n;
      size -= n;
    }
    return 0;
  }

  int Sync(int fd) override {
    HANDLE h = Find(fd);
    if (h == INVALID_HANDLE_VALUE) return EBADF;
    return ::FlushFileBuffers(h) ? 0 : LastError();
  }

  int Close(int fd) override {
    HANDLE h = Find(fd);
    if (h == INVALID_HANDLE_VALUE) return EBADF;
    handles_[static_cast<std::size_t>(fd)] = INVALID_HANDLE_VALUE;
    return ::CloseHandle(h) ? 0 : LastError();
  }

  // The report is put in place on full paths: ReplaceFileW over an existing
  // one, which keeps its attributes and its ACL; MoveFileExW, written
  // through, when there is none yet.
  int Rename(const std::string& from, const std::string& to) override {
    const std::wstring source = FullPath(from);
    const std::wstring target = FullPath(to);
    int error = 0;
    for (int attempt = 1; attempt <= kReplaceAttempts; ++attempt) {
      const DWORD attributes = Attributes(target);
      if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
        const DWORD moveError = ::GetLastError();
        // Someone made the report meanwhile: replace it instead.
        if (moveError == ERROR_ALREADY_EXISTS || moveError == ERROR_FILE_EXISTS) continue;
        return ErrnoFor(moveError);
      }
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
      // A report held open without leave to delete it cannot be replaced;
      // asked first, as a failed ReplaceFileW may leave files of its own.
      HANDLE probe = ::CreateFileW(target.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
      if (probe == INVALID_HANDLE_VALUE) {
        const DWORD probeError = ::GetLastError();
        error = ErrnoFor(probeError);
        if (probeError != ERROR_SHARING_VIOLATION && probeError != ERROR_LOCK_VIOLATION) {
          return error;
        }
        ::Sleep(kReplacePauseMs);
        continue;
      }
      ::CloseHandle(probe);
      if (::ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                         nullptr, nullptr)) {
        return 0;
      }
      const DWORD replaceError = ::GetLastError();
      error = ErrnoFor(replaceError);
      if (replaceError != ERROR_UNABLE_TO_REMOVE_REPLACED &&
          replaceError != ERROR_SHARING_VIOLATION && replaceError != ERROR_LOCK_VIOLATION) {
        return error;
      }
      ::Sleep(kReplacePauseMs);
    }
    return error;
  }

  int Remove(const std::string& path) override {
    return ::DeleteFileW(SystemName(path).c_str()) ? 0 : LastError();
  }

  int CheckWritable(const std::string& path) override {
    const std::wstring name = SystemName(path);
    const DWORD attributes = Attributes(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;  // the rename will say
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return EACCES;
    HANDLE h = ::CreateFileW(name.c_str(), FILE_WRITE_DATA, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      // Held open by another program: whether that lasts is seen when the
      // report is put in place.
      return error == ERROR_SHARING_VIOLATION ? 0 : ErrnoFor(error);
    }
    ::CloseHandle(h);
    return 0;
  }

  // ReplaceFileW gives the new report the old one's attributes and ACL,
  // which is all its owner and mode are on Windows; so nothing is adopted.
  int Ownership(const std::string& path, FileOwnership& found) override {
    const DWORD attributes = Attributes(SystemName(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    found = FileOwnership{};
    found.mode = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    return 0;
  }

  int Adopt(int fd, const FileOwnership& /*wanted*/) override {
    return Find(fd) == INVALID_HANDLE_VALUE ? EBADF : 0;
  }

  // A run killed while it writes leaves its file behind here; without the
  // lock no later run may tell it from a live run's, so none is removed.
  int LockDirectory(const std::string& /*directory*/, bool /*exclusive*/, int& fd) override {
    fd = -1;
    return EOPNOTSUPP;
  }

  int ListDirectory(const std::string& path, std::vector<DirEntry>& entries) override {
    entries.clear();
    std::string pattern = path.empty() ? "." : path;
    // '\\' and not '/': a \\?\ path takes only the former as a separator.
    if (pattern.back() != '/' && pattern.back() != '\\') pattern.push_back('\\');
    pattern.push_back('*');
    WIN32_FIND_DATAW found{};
    HANDLE h = ::FindFirstFileExW(SystemName(pattern).c_str(), FindExInfoBasic, &found,
                                  FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0 : ErrnoFor(error);
    }
    int result = 0;
    do {
      entries.push_back(DirEntry{Utf8FromUtf16(found.cFileName)});
    } while (::FindNextFileW(h, &found));
    if (::GetLastError() != ERROR_NO_MORE_FILES) result = LastError();
    ::FindClose(h);
    return result;
  }

  int IsDirectory(const std::string& path, bool& isDirectory) override {
    const DWORD attributes = Attributes(SystemName(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return 0;
  }

  int CurrentDirectory(std::string& path) override {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return LastError();
    std::wstring buffer(size, L'\0');
    const DWORD n = ::GetCurrentDirectoryW(size, buffer.data());
    if (n == 0 || n >= size) return LastError();
    buffer.resize(n);
    path = Utf8FromUtf16(buffer);
    return 0;
  }

  std::optional<std::string> GetEnv(const std::string& name) override {
    const std::wstring wide = Utf16FromUtf8(name);
    ::SetLastError(0);
    const DWORD size = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (size == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    std::wstring value(size, L'\0');
    const DWORD n = ::GetEnvironmentVariableW(wide.c_str(), value.data(), size);
    value.resize(n < size ? n : 0);
    return Utf8FromUtf16(value);
  }

  double SecondsSinceMidnight() override {
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    return local.wHour * 3600.0 + local.wMinute * 60.0 + local.wSecond +
           local.wMilliseconds / 1000.0;
  }

  LocalTime Now() override {
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    return LocalTime{local.wYear, local.wMonth,  local.wDay,
                     local.wHour, local.wMinute, local.wSecond};
  }

 private:
  int NewDescriptor(HANDLE h) {
    for (std::size_t i = 0; i < handles_.size(); ++i) {
      if (handles_[i] == INVALID_HANDLE_VALUE) {
        handles_[i] = h;
        return static_cast<int>(i);
      }
    }
    handles_.push_back(h);
    return static_cast<int>(handles_.size() - 1);
  }

  HANDLE Find(int fd) const {
    if (fd < 0 || static_cast<std::size_t>(fd) >= handles_.size()) return INVALID_HANDLE_VALUE;
    return handles_[static_cast<std::size_t>(fd)];
  }

  std::vector<HANDLE> handles_;
};

}  // namespace

Platform& SystemPlatform() {
  static Win32Platform platform;
  return platform;
}

std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/) {
  // The C runtime's argv is in the ANSI code page; the wide command line
  // keeps every character.
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) {
    arguments.push_back(Utf8FromUtf16(wide[i]));
  }
  ::LocalFree(wide);
  return arguments;
}

}  // namespace grpaudit::platform

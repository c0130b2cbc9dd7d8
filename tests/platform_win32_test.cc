// The Windows platform, run under wine in the cross build: what differs from
// POSIX. Drive letters and `\` are native, names match in any case, PATH is
// split at ';', names outside the ANSI code page work, and the report is put
// in place by ReplaceFileW / MoveFileExW without losing the earlier one.

#include <windows.h>
// windows.h names a function of its own so; the services' one is meant here.
#undef SearchPath

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_error.h"
#include "dos/dos_path.h"
#include "dos/dos_services.h"
#include "fakes.h"
#include "log_fixtures.h"
#include "logscan/group_collection.h"
#include "platform/fatal_signals.h"
#include "platform/host_paths.h"
#include "platform/wide_text.h"
#include "report/report_writer.h"
#include "run_phase.h"
#include "temp_tree.h"
#include "wildcat/locate_makewild.h"

namespace grpaudit {
namespace {

namespace fs = std::filesystem;
using testing::FakePlatform;
using testing::Harness;
using testing::RunPhase;
using testing::TempTree;
using testing::WorkingDirectory;

const std::string kEarlier = "an earlier report\r\n<eof>\r\n";

std::string Written(const std::string& buffer) { return buffer.substr(0, buffer.find('\0')); }

// What the platform reads from the file at `host`; "(not opened)" when it
// cannot open it as a file on a disk.
std::string ReadThrough(platform::Platform& platform, const std::string& host) {
  int fd = -1;
  if (platform.OpenRegular(host, fd) != 0) return "(not opened)";
  char bytes[64] = {};
  std::size_t got = 0;
  platform.Read(fd, bytes, sizeof bytes, got);
  platform.Close(fd);
  return std::string(bytes, got);
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// A drive letter that names no drive here.
char UnusedDrive() {
  const DWORD drives = ::GetLogicalDrives();
  for (char letter = 'Y'; letter > 'C'; --letter) {
    if ((drives & (1UL << (letter - 'A'))) == 0) return letter;
  }
  return 0;
}

class Win32PathTest : public ::testing::Test {
 protected:
  Win32PathTest() {
    tree.File("WC/uucp.log", "log");
    tree.File("ONE/makewild.dat");
    tree.File("TWO/MAKEWILD.DAT");
    tree.Dir("EMPTY");
  }
  std::int16_t Search(std::string& directory) {
    std::string name("MAKEWILD.DAT", 13);
    std::int16_t attribute = 0, status = -1;
    services.SearchPath(name, attribute, directory, status);
    return status;
  }

  FakePlatform platform;
  dos::DosServices services{platform};
  TempTree tree;
  WorkingDirectory inside{tree.Root()};
};

TEST_F(Win32PathTest, DriveLettersAndNamesAreNative) {
  ASSERT_TRUE(tree.Root().has_root_name());
  for (const std::string& dos :
       {tree.Dos("WC\\UUCP.LOG"), tree.Dos("wc/Uucp.Log"), std::string("WC\\\\UUCP.LOG"),
        std::string("..\\") + tree.Root().filename().string() + "\\WC\\UUCP.LOG"}) {
    std::string host;
    EXPECT_EQ(dos::ResolvePath(platform, dos, host), 0) << dos;
    EXPECT_TRUE(fs::equivalent(host, tree.Root() / "WC/uucp.log")) << dos << " -> " << host;
  }
  std::string host;
  const std::string drive = tree.Root().root_name().string();  // "C:"
  EXPECT_EQ(dos::ResolvePath(platform, drive + "\\", host), 0);
  EXPECT_EQ(host, drive + "/");
  if (const char unused = UnusedDrive()) {
    EXPECT_EQ(dos::ResolvePath(platform, std::string{unused, ':', '\\', 'X'}, host),
              platform::kInvalidDrive);
    EXPECT_EQ(dos::CountMatchingFiles(platform, std::string{unused, ':', '*'}), 0);
  }
  // A drive's root lists no "." and "..".
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(drive + "\\")) ++entries;
  EXPECT_EQ(dos::CountMatchingFiles(platform, drive + "\\*"), entries);
}

// A name typed with a drive is looked for on that drive, not on the current
// one, where the same directories stand.
TEST_F(Win32PathTest, ATypedDriveIsThatDrive) {
  const std::string here = tree.Dos("WC\\uucp.log");
  const DWORD drives = ::GetLogicalDrives();
  char other = 0;
  for (char letter = 'Z'; letter > 'A' && other == 0; --letter) {
    if ((drives & (1UL << (letter - 'A'))) != 0 && letter != (here[0] & ~0x20)) other = letter;
  }
  if (other == 0) GTEST_SKIP() << "no second drive";
  const std::string elsewhere = std::string{other, ':'} + here.substr(2);
  ASSERT_FALSE(fs::exists(elsewhere)) << elsewhere;
  std::string host;
  EXPECT_NE(dos::ResolveTypedPath(platform, dos::MakeTypedPath(elsewhere), host), 0) << host;
  EXPECT_EQ(dos::ResolveTypedPath(platform, dos::MakeTypedPath(here), host), 0);
  EXPECT_TRUE(fs::equivalent(host, tree.Root() / "WC/uucp.log")) << host;
}

TEST_F(Win32PathTest, CurrentDirectoryGivesItsDriveAndDosForm) {
  tree.Dir("Wild Cat/Sub");
  std::int16_t function = 1, drive = 0, status = -1;
  std::string directory(dos::kMaxPathLength, ' ');
  {
    WorkingDirectory there(tree.Root() / "Wild Cat/Sub");
    services.CurrentDirectory(function, drive, directory, status);
  }
  EXPECT_EQ(status, 0);
  const char letter = tree.Root().root_name().string()[0];
  EXPECT_EQ(drive, (letter & ~0x20) - 'A' + 1);
  EXPECT_EQ(Written(directory), tree.Dos("Wild Cat\\Sub").substr(3));
}

TEST_F(Win32PathTest, PathIsReadAsWindowsReadsIt) {
  tree.File("SEMI;COLON/MAKEWILD.DAT");
  const std::string one = tree.Dos("ONE"), two = tree.Dos("TWO"), empty = tree.Dos("EMPTY");
  const std::string semi = tree.Dos("SEMI;COLON");
  const struct {
    std::string path;
    std::int16_t status;
    std::string directory;
  } cases[] = {
      {empty + ";" + two, 0, two},
      {empty + ";" + one + "\\", 0, one + "\\"},  // as written, not doubled
      {"missing;" + two, 0, two},
      {empty + ";;" + two, 0, two},  // an empty element is skipped, as Windows does
      {empty + ":" + two, 258, ""},  // ':' is part of a name here
      {"\"" + empty + "\";\"" + two + "\"", 0, two},  // quotes are taken off
      {empty + ";\"" + semi + "\"", 0, semi},         // a ';' in quotes is part of a name
  };
  for (const auto& c : cases) {
    platform.environment = {{"PATH", c.path}};
    std::string directory(dos::kMaxPathLength, ' ');
    EXPECT_EQ(Search(directory), c.status) << c.path;
    if (c.status == 0) {
      EXPECT_EQ(Written(directory), c.directory) << c.path;
    }
  }
}

// A network share, \\server\share, holding `files`: under wine a directory
// of the prefix's dosdevices\unc, which wine serves as that share; on
// Windows the administrative share of the temporary directory's drive.
class NetworkShare {
 public:
  NetworkShare() {
    if (const char* prefix = std::getenv("WINEPREFIX")) {
      const std::string server = "grpaudit" + std::to_string(::GetCurrentProcessId());
      made_ = fs::path("Z:" + std::string(prefix)) / "dosdevices" / "unc" / server;
      fs::create_directories(made_ / "logs");
      local_ = made_ / "logs";
      name_ = "\\\\" + server + "\\logs";
    } else {
      local_ = tree_.Root();
      const std::string path = local_.string();
      name_ = "\\\\localhost\\" + path.substr(0, 1) + "$" + path.substr(2);
    }
  }
  ~NetworkShare() {
    std::error_code ignored;
    if (!made_.empty()) fs::remove_all(made_, ignored);
  }
  // Makes the file `relative` in the share; false when the share is not
  // reachable through its name.
  bool File(const std::string& relative, const std::string& bytes) {
    fs::create_directories((local_ / relative).parent_path());
    std::ofstream(local_ / relative, std::ios::binary) << bytes;
    std::error_code error;
    return fs::exists(fs::path(Name() + "\\" + relative), error);
  }
  // "\\server\share".
  const std::string& Name() const { return name_; }

 private:
  TempTree tree_;
  fs::path made_, local_;
  std::string name_;
};

// A \\server\share path is a root of its own, as Windows reads it, and not
// the current drive's: names below it are looked up there, in any case.
TEST_F(Win32PathTest, NetworkSharesAreRootsOfTheirOwn) {
  NetworkShare share;
  if (!share.File("WC\\uucp.log", "shared")) GTEST_SKIP() << "no share " << share.Name();
  share.File("ONE\\MAKEWILD.DAT", "x");
  for (const std::string& dos : {share.Name() + "\\WC\\UUCP.LOG", share.Name() + "/wc/Uucp.Log"}) {
    std::string host;
    ASSERT_EQ(dos::ResolvePath(platform, dos, host), 0) << dos;
    EXPECT_EQ(ReadThrough(platform, host), "shared") << dos << " -> " << host;
    EXPECT_EQ(dos::ResolveTypedPath(platform, dos::MakeTypedPath(dos), host), 0) << dos;
    EXPECT_EQ(dos::CountMatchingFiles(platform, dos), 1) << dos;
  }
  EXPECT_EQ(dos::MakeTypedPath(share.Name() + "\\wc\\uucp.log").dos,
            Upper(share.Name() + "\\wc\\uucp.log"));
  EXPECT_EQ(dos::CountMatchingFiles(platform, share.Name() + "\\WC\\*.LOG"), 1);
  // A share's root lists no "." and "..", as a drive's does.
  EXPECT_EQ(dos::CountMatchingFiles(platform, share.Name() + "\\*"), 2);
  // WCHOME on a share.
  Harness h;
  h.platform.environment = {{"WCHOME", share.Name() + "\\ONE"}};
  std::string found;
  EXPECT_EQ(RunPhase(h.state, [&] { found = LocateMakewild(h.platform, h.state.services); }),
            std::nullopt);
  EXPECT_EQ(found, share.Name() + "\\ONE\\MAKEWILD.DAT");
  // The current directory on a share.
  WorkingDirectory there(fs::path(share.Name() + "\\ONE"));
  Harness inShare;
  EXPECT_EQ(RunPhase(inShare.state,
                     [&] { found = LocateMakewild(inShare.platform, inShare.state.services); }),
            std::nullopt)
      << inShare.ErrorRow(20);
  EXPECT_EQ(found, share.Name() + "\\ONE\\MAKEWILD.DAT");
}

// "Z:" without a separator is drive Z's current directory, as Windows reads
// it: "Z:..\x" is the directory beside it.
TEST_F(Win32PathTest, ADriveWithoutASeparatorIsItsCurrentDirectory) {
  WorkingDirectory there(tree.Root() / "WC");
  const std::string drive = tree.Root().root_name().string();  // "C:"
  for (const std::string& dos :
       {drive + "uucp.log", drive + "..\\WC\\UUCP.LOG", drive + ".\\..\\wc\\Uucp.Log"}) {
    std::string host;
    ASSERT_EQ(dos::ResolvePath(platform, dos, host), 0) << dos;
    EXPECT_EQ(ReadThrough(platform, host), "log") << dos << " -> " << host;
    EXPECT_EQ(dos::ResolveTypedPath(platform, dos::MakeTypedPath(dos), host), 0) << dos;
    EXPECT_EQ(dos::CountMatchingFiles(platform, dos), 1) << dos;
  }
  EXPECT_EQ(dos::CountMatchingFiles(platform, drive + "..\\WC\\*.LOG"), 1);
}

// A relative PATH element names a directory below the current one, as
// Windows reads it, and the file found there is the one named.
TEST_F(Win32PathTest, ARelativePathElementIsReadFromTheCurrentDirectory) {
  WorkingDirectory there(tree.Root() / "EMPTY");
  for (const std::string& element : {std::string("..\\ONE"), std::string("..\\ONE\\")}) {
    Harness h;
    h.platform.environment = {{"PATH", "missing;" + element}};
    std::string found;
    EXPECT_EQ(RunPhase(h.state, [&] { found = LocateMakewild(h.platform, h.state.services); }),
              std::nullopt)
        << element << ": " << h.ErrorRow(20);
    EXPECT_EQ(found, "..\\ONE\\MAKEWILD.DAT") << element;
  }
}

// Names travel as UTF-8 inside the program and reach Windows wide.
TEST_F(Win32PathTest, NamesOutsideTheAnsiCodePage) {
  const std::u8string name = u8"\u0416\u03a9\u4e2d.log";
  std::ofstream(tree.Root() / fs::path(name), std::ios::binary) << "wide";
  const std::string utf8(name.begin(), name.end());
  std::string host;
  ASSERT_EQ(dos::ResolvePath(platform, utf8, host), 0);
  EXPECT_EQ(ReadThrough(platform, host), "wide");
  EXPECT_EQ(dos::CountMatchingFiles(platform, "*.LOG"), 1);
}

// The one conversion between the program's UTF-8 and the system's UTF-16:
// both ways alike, a character outside the BMP as a surrogate pair, and
// bytes that are no UTF-8 as U+FFFD rather than lost.
TEST(Win32WideTextTest, Utf8AndUtf16) {
  const struct {
    std::string utf8;
    std::wstring utf16;
  } cases[] = {
      {"", L""},
      {"uucp.log", L"uucp.log"},
      {"\xc3\xa9\xd0\x96\xe4\xb8\xad", L"\u00e9\u0416\u4e2d"},
      {"\xf0\x9f\x98\x80!", L"\xd83d\xde00!"},
      {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::Utf16FromUtf8(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(platform::Utf8FromUtf16(c.utf16), c.utf8) << c.utf8;
  }
  EXPECT_EQ(platform::Utf16FromUtf8(std::string{'a', '\xff', 'b'}),
            (std::wstring{L'a', L'\xfffd', L'b'}));
}

// \\?\ and \\.\ paths go to the system as they stand: no DOS rules, and
// their '?' is no wildcard. The screen shows the path behind \\?\.
TEST_F(Win32PathTest, SystemPathsGoAsTheyStand) {
  const std::string log = "\\\\?\\" + tree.Dos("WC\\uucp.log");
  std::string host;
  EXPECT_EQ(dos::ResolvePath(platform, log, host), 0);
  EXPECT_EQ(host, log);
  EXPECT_EQ(dos::CountMatchingFiles(platform, log), 1);
  EXPECT_EQ(dos::CountMatchingFiles(platform, "\\\\?\\" + tree.Dos("WC\\none.log")), 0);
  EXPECT_EQ(dos::ResolveTypedPath(platform, dos::MakeTypedPath(log), host), 0);
  EXPECT_EQ(host, log);
  EXPECT_EQ(dos::MakeTypedPath(log).dos, Upper(tree.Dos("WC\\uucp.log")));
  EXPECT_EQ(dos::MakeTypedPath("\\\\?\\UNC\\server\\share\\x.log").dos, "\\\\SERVER\\SHARE\\X.LOG");
  EXPECT_EQ(dos::MakeTypedPath("\\\\.\\pipe\\x").dos, "\\\\.\\PIPE\\X");
  for (const std::string& path : {log, "\\\\.\\" + tree.Dos("WC\\uucp.log")}) {
    ASSERT_EQ(dos::ResolvePath(platform, path, host), 0) << path;
    EXPECT_EQ(ReadThrough(platform, host), "log") << path;
  }
}

// The screen shows code page 437: a name's characters as their bytes there,
// a stand-in for one it lacks; only a to z are upper-cased.
TEST(Win32ScreenTest, NamesAreShownInCodePage437) {
  EXPECT_EQ(dos::MakeTypedPath("\xc3\xa9.log").dos, "\x82.LOG");                 // é
  EXPECT_EQ(platform::ScreenBytes("\xc3\xa9\xc3\x89\xc3\xbc"), "\x82\x90\x81");  // é É ü
  EXPECT_EQ(platform::ScreenBytes("\xe4\xb8\xad.log"), "\xfe.log");              // a Han character
  EXPECT_EQ(platform::ScreenBytes("\xf0\x9f\x98\x80!"), "\xfe!");  // one for a surrogate pair
}

// A tree deeper than MAX_PATH: its names are handed to the system behind
// \\?\, whether or not the system's long-path setting is on.
TEST_F(Win32PathTest, PathsLongerThanMaxPathWork) {
  std::wstring deep = L"\\\\?\\" + tree.Root().wstring();
  std::string dos = tree.Dos();
  std::vector<std::wstring> made;
  for (int i = 0; i < 10; ++i) {
    const std::string name = "a directory thirty letters " + std::to_string(100 + i);
    deep += L"\\" + std::wstring(name.begin(), name.end());
    dos += "\\" + name;
    ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr)) << ::GetLastError();
    made.push_back(deep);
  }
  ASSERT_GT(dos.size(), 300u);
  const std::wstring file = deep + L"\\uucp.log";
  HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(h, "deep", 4, &written, nullptr));
  ::CloseHandle(h);

  std::string host;
  ASSERT_EQ(dos::ResolvePath(platform, Upper(dos + "\\uucp.log"), host), 0);
  EXPECT_EQ(ReadThrough(platform, host), "deep");
  EXPECT_EQ(dos::CountMatchingFiles(platform, dos + "\\*.LOG"), 1);
  // A report put in place there.
  int fd = -1;
  ASSERT_EQ(platform.CreateNew(dos + "\\report.tmp", 0666, fd), 0);
  EXPECT_EQ(platform.Write(fd, "new", 3), 0);
  EXPECT_EQ(platform.Close(fd), 0);
  EXPECT_EQ(platform.Rename(dos + "\\report.tmp", dos + "\\GRPAUDIT.RPT"), 0);
  bool isDirectory = true;
  EXPECT_EQ(platform.IsDirectory(dos + "\\GRPAUDIT.RPT", isDirectory), 0);
  EXPECT_FALSE(isDirectory);

  EXPECT_EQ(platform.Remove(dos + "\\GRPAUDIT.RPT"), 0);
  EXPECT_TRUE(::DeleteFileW(file.c_str()));
  for (auto it = made.rbegin(); it != made.rend(); ++it) ::RemoveDirectoryW(it->c_str());
}

TEST_F(Win32PathTest, OnlyFilesOnADiskAreRegular) {
  int fd = -1;
  EXPECT_EQ(platform.OpenRegular("NUL", fd), EACCES);
  EXPECT_EQ(platform.OpenRegular(tree.Dos("WC"), fd), EACCES);
  EXPECT_EQ(fd, -1);
}

class Win32ReportTest : public ::testing::Test {
 protected:
  Win32ReportTest() { groups.FindOrAddGroup("alt.test"); }
  std::optional<int> Write() {
    return RunPhase(h.state, [&] { WriteReport(h.platform, "Board", store, groups.Counts()); });
  }
  fs::path Report() const { return tree.Root() / "GRPAUDIT.RPT"; }

  TempTree tree;
  WorkingDirectory here{tree.Root()};
  Harness h;
  StringStore store = testing::NewsgroupStore();
  GroupCollection groups{store};
};

TEST_F(Win32ReportTest, NewAndReplacedReports) {
  EXPECT_EQ(Write(), std::nullopt);  // none yet: moved into place
  EXPECT_NE(tree.Read("GRPAUDIT.RPT").find("alt.test\r\n"), std::string::npos);
  tree.File("GRPAUDIT.RPT", kEarlier);
  EXPECT_EQ(Write(), std::nullopt);  // replaced
  EXPECT_NE(tree.Read("GRPAUDIT.RPT").find("alt.test\r\n"), std::string::npos);
  EXPECT_EQ(tree.Entries(), std::vector<std::string>{"GRPAUDIT.RPT"});
}

// A read-only report is refused before anything is written; one that
// another program holds open without sharing is given up after retries.
// Either way the earlier report stays and nothing else is left.
TEST_F(Win32ReportTest, AReportThatCannotBeReplacedStaysAsItWas) {
  tree.File("GRPAUDIT.RPT", kEarlier);
  const std::wstring name = Report().wstring();
  ASSERT_TRUE(::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Write(), kExitFailure);
  EXPECT_EQ(h.ErrorRow(22), "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY");
  ASSERT_TRUE(::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(tree.Read("GRPAUDIT.RPT"), kEarlier);
  EXPECT_EQ(tree.Entries(), std::vector<std::string>{"GRPAUDIT.RPT"});

  HANDLE held = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Harness run;
  EXPECT_EQ(
      RunPhase(run.state, [&] { WriteReport(run.platform, "Board", store, groups.Counts()); }),
      kExitFailure);
  EXPECT_EQ(run.ErrorRow(22), "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY");
  ::CloseHandle(held);
  EXPECT_EQ(tree.Read("GRPAUDIT.RPT"), kEarlier);
  EXPECT_EQ(tree.Entries(), std::vector<std::string>{"GRPAUDIT.RPT"});
}

// A crash while the report is written ends as a fatal signal does on
// Linux: status 139, and the half-written file is gone.
TEST_F(Win32ReportTest, ACrashWhileWritingLeavesNoPartialFile) {
  tree.File("GRPAUDIT.RPT", kEarlier);
  EXPECT_EXIT(
      {
        platform::InstallFatalSignalHandlers();
        h.platform.fault = [](std::string_view operation, const std::string&) {
          if (operation == "Write") ::RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
          return 0;
        };
        Write();
      },
      ::testing::ExitedWithCode(128 + 11), "");
  EXPECT_EQ(tree.Read("GRPAUDIT.RPT"), kEarlier);
  EXPECT_EQ(tree.Entries(), std::vector<std::string>{"GRPAUDIT.RPT"});
}

}  // namespace
}  // namespace grpaudit

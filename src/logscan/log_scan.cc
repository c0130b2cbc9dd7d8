#include "logscan/log_scan.h"

#include <string>

#include "dos/dos_error.h"
#include "dos/dos_path.h"
#include "failure/failure.h"
#include "logscan/group_collection.h"
#include "logscan/list_text_splitter.h"
#include "logscan/log_reader.h"
#include "logscan/spinner.h"
#include "platform/platform.h"

namespace grpaudit {
namespace {

constexpr std::int16_t kFileNotFound = 53;
// DOS has no text-file failure of its own for an unknown drive; "device
// unavailable" says best what happened.
constexpr std::int16_t kDeviceUnavailable = 68;

// The log, open for reading; closed when it goes.
class OpenLog {
 public:
  OpenLog(platform::Platform& platform, const dos::TypedPath& path, bool fullScreen)
      : platform_(platform) {
    // DOS opens no file by a pattern; the host might, for a name that
    // really holds a '*' or '?'.
    if (path.dos.find_first_of("*?") != std::string::npos) {
      throw Failure::Platform(kFileNotFound);
    }
    std::string hostPath;
    int error = dos::ResolveTypedPath(platform, path, hostPath);
    if (error == platform::kInvalidDrive) throw Failure::Platform(kDeviceUnavailable);
    if (error == 0) error = platform.OpenRead(hostPath, fd_);
    if (error != 0) throw Failure::Platform(dos::FailureNumberForErrno(error));
    // The screen's keyboard mode makes every read of its terminal return at
    // once, which would count as the end of the log; without it (standard
    // input elsewhere) typed lines would be echoed over the frame and become
    // the report. Either way refused, before the earlier report could be
    // replaced.
    if (platform.ReadsReturnAtOnce(fd_) || (fullScreen && platform.IsOutputTerminal(fd_))) {
      platform.Close(fd_);
      fd_ = -1;
      throw Failure::Explained("Problem reading " + path.dos + ": the screen's own terminal");
    }
  }
  ~OpenLog() {
    // Closing a file that was only read loses nothing, so its result does
    // not matter.
    if (fd_ >= 0) platform_.Close(fd_);
  }
  OpenLog(const OpenLog&) = delete;
  OpenLog& operator=(const OpenLog&) = delete;

  int fd() const { return fd_; }

 private:
  platform::Platform& platform_;
  int fd_ = -1;
};

}  // namespace

ScanResult ScanLog(platform::Platform& platform, const dos::TypedPath& logPath, StringStore& store,
                   ScanProgress& progress) {
  ScanResult result;
  Spinner spinner(progress);
  WithFailureText("Problem reading " + logPath.dos, [&] {
    OpenLog log(platform, logPath, spinner.OnFullScreen());
    GroupCollection groups(store);
    LogReader reader(platform, log.fd());
    ListTextSplitter splitter(groups, spinner);
    // The spinner reaches the screen after each read, however slowly the
    // log comes.
    reader.Read(splitter, [&spinner] { return spinner.ShowIfDue(); });
    result.groups = groups.Counts();
    result.lastElement = groups.LastElement();
  });
  return result;
}

}  // namespace grpaudit

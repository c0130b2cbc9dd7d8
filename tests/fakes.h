#pragma once
// Shared fakes: a platform that wraps the real one with a fake clock and
// fault injection, a display that records instead of drawing, progress that
// records what it was told, and a harness that wires them to a state.

#include <algorithm>
#include <cerrno>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/display.h"
#include "console/framed_progress.h"
#include "console/progress.h"
#include "console/screen_model.h"
#include "driver/program_state.h"
#include "platform/platform.h"

namespace grpaudit::testing {

// The real file system, a clock that only moves when told to, and a hook
// that can fail any file operation: return an errno value to fail it, 0 to
// let it through. `operation` is the method's name, `path` its path ("" for
// descriptor operations).
class FakePlatform : public platform::Platform {
 public:
  std::function<int(std::string_view operation, const std::string& path)> fault;
  // Called once CreateNew, Link or Rename has been done, with the path it
  // made (for Rename: the name it took away).
  std::function<void(std::string_view operation, const std::string& path)> after;
  double seconds = 9 * 3600 + 41 * 60;  // 09:41:00
  platform::LocalTime now{1996, 11, 30, 9, 41, 0};
  std::vector<std::pair<std::string, std::string>> environment;

  int OpenRead(const std::string& path, int& fd) override {
    if (int e = Fault("OpenRead", path)) return e;
    return real().OpenRead(path, fd);
  }
  int OpenRegular(const std::string& path, int& fd) override {
    if (int e = Fault("OpenRegular", path)) return e;
    return real().OpenRegular(path, fd);
  }
  int CreateNew(const std::string& path, unsigned mode, int& fd) override {
    if (int e = Fault("CreateNew", path)) return e;
    const int result = real().CreateNew(path, mode, fd);
    After("CreateNew", path);
    return result;
  }
  int CreateUnnamed(const std::string& directory, unsigned mode, int& fd) override {
    if (int e = Fault("CreateUnnamed", directory)) return e;
    return real().CreateUnnamed(directory, mode, fd);
  }
  int Link(int fd, const std::string& path) override {
    if (int e = Fault("Link", path)) return e;
    const int result = real().Link(fd, path);
    After("Link", path);
    return result;
  }
  int RemoveLeftover(const std::string& path) override {
    if (int e = Fault("RemoveLeftover", path)) return e;
    return real().RemoveLeftover(path);
  }
  int Duplicate(int fd, int& copy) override {
    if (int e = Fault("Duplicate", "")) return e;
    return real().Duplicate(fd, copy);
  }
  int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override {
    if (int e = Fault("Read", "")) return e;
    return real().Read(fd, buffer, size, got);
  }
  int WaitForInput(int fd, double seconds, bool& ready) override {
    return real().WaitForInput(fd, seconds, ready);
  }
  bool AlwaysReady(int fd) override { return real().AlwaysReady(fd); }
  bool ReadsReturnAtOnce(int fd) override { return real().ReadsReturnAtOnce(fd); }
  bool IsOutputTerminal(int fd) override { return real().IsOutputTerminal(fd); }
  int Write(int fd, const void* data, std::size_t size) override {
    if (int e = Fault("Write", "")) return e;
    return real().Write(fd, data, size);
  }
  int Sync(int fd) override {
    if (int e = Fault("Sync", "")) return e;
    return real().Sync(fd);
  }
  int Close(int fd) override {
    if (int e = Fault("Close", "")) return e;
    return real().Close(fd);
  }
  int Rename(const std::string& from, const std::string& to) override {
    if (int e = Fault("Rename", to)) return e;
    const int result = real().Rename(from, to);
    After("Rename", from);
    return result;
  }
  int Remove(const std::string& path) override {
    if (int e = Fault("Remove", path)) return e;
    return real().Remove(path);
  }
  int CheckWritable(const std::string& path) override {
    if (int e = Fault("CheckWritable", path)) return e;
    return real().CheckWritable(path);
  }
  int Ownership(const std::string& path, platform::FileOwnership& found) override {
    if (int e = Fault("Ownership", path)) return e;
    return real().Ownership(path, found);
  }
  int Adopt(int fd, const platform::FileOwnership& wanted) override {
    if (int e = Fault("Adopt", "")) return e;
    return real().Adopt(fd, wanted);
  }
  int LockDirectory(const std::string& directory, bool exclusive, int& fd) override {
    if (int e = Fault("LockDirectory", directory)) return e;
    return real().LockDirectory(directory, exclusive, fd);
  }
  int ListDirectory(const std::string& path, std::vector<platform::DirEntry>& entries) override {
    if (int e = Fault("ListDirectory", path)) return e;
    return real().ListDirectory(path, entries);
  }
  int IsDirectory(const std::string& path, bool& isDirectory) override {
    if (int e = Fault("IsDirectory", path)) return e;
    return real().IsDirectory(path, isDirectory);
  }
  int CurrentDirectory(std::string& path) override {
    if (int e = Fault("CurrentDirectory", "")) return e;
    return real().CurrentDirectory(path);
  }
  // Only the variables in `environment` exist.
  std::optional<std::string> GetEnv(const std::string& name) override {
    for (const auto& [key, value] : environment) {
      if (key == name) return value;
    }
    return std::nullopt;
  }
  double SecondsSinceMidnight() override { return seconds; }
  platform::LocalTime Now() override { return now; }

 private:
  static platform::Platform& real() { return platform::SystemPlatform(); }
  // Reads of a log on a disk come from several threads at once: the hook
  // sees one operation at a time.
  int Fault(std::string_view operation, const std::string& path) {
    const std::lock_guard<std::mutex> lock(faultLock_);
    return fault ? fault(operation, path) : 0;
  }
  void After(std::string_view operation, const std::string& path) {
    if (after) after(operation, path);
  }

  std::mutex faultLock_;
};

// A full-screen (or, with fullScreen false, plain) display that records what
// the program asks of it. Waiting moves the fake platform's clock; a key
// "arrives" when the clock passes keyAt.
class RecordingDisplay : public Display {
 public:
  explicit RecordingDisplay(FakePlatform& clock, int rowsIn = 25) : rows(rowsIn), clock_(clock) {}

  bool fullScreen = true;
  bool color = true;
  bool keyboard = true;
  int rows = 25;
  double keyAt = -1;          // seconds since midnight; < 0: no key
  std::vector<double> bells;  // clock readings at each bell
  int keysTaken = 0;
  int restores = 0;
  double waited = 0;  // seconds spent in WaitForKey and Sleep
  int waits = 0;      // calls of WaitForKey and Sleep
  // Called with the method's name after Bell, Sleep, WaitForKey and Restore
  // have been recorded; it may throw to make the display fail.
  std::function<void(std::string_view call)> fault;

  bool FullScreen() const override { return fullScreen; }
  int Rows() const override { return rows; }
  bool Color() const override { return color; }
  bool KeyboardAvailable() const override { return keyboard; }
  void Show(const ScreenModel&, bool) override {}
  bool WaitForKey(int milliseconds) override {
    ++waits;
    Fail("WaitForKey");
    if (KeyWaiting()) return true;
    double until = clock_.seconds + milliseconds / 1000.0;
    if (keyAt >= 0 && keyAt <= until) {
      Advance(keyAt - clock_.seconds);
      return true;
    }
    Advance(milliseconds / 1000.0);
    return false;
  }
  bool ConsumeKey() override {
    if (!KeyWaiting()) return false;
    keyAt = -1;
    ++keysTaken;
    return true;
  }
  void Sleep(int milliseconds) override {
    ++waits;
    Advance(milliseconds / 1000.0);
    Fail("Sleep");
  }
  void Bell() override {
    bells.push_back(clock_.seconds);
    Fail("Bell");
  }
  void Restore(const ScreenModel&) override {
    ++restores;
    Fail("Restore");
  }

 private:
  bool KeyWaiting() const { return keyAt >= 0 && keyAt <= clock_.seconds; }
  void Fail(std::string_view call) {
    if (fault) fault(call);
  }
  void Advance(double s) {
    if (s < 0) s = 0;
    clock_.seconds += s;
    waited += s;
  }
  FakePlatform& clock_;
};

// Records the lines it is told, in order, and draws them as the framed
// screen does, so a test sees both what plain mode would print and the
// screen.
class RecordingProgress : public Progress {
 public:
  explicit RecordingProgress(Console& console) : framed_(console) {}

  std::vector<std::string> started, done, errors, help;

  void PhaseStarted(const ProgressLine& line) override {
    started.emplace_back(line.text);
    framed_.PhaseStarted(line);
  }
  void PhaseDone(const ProgressLine& line) override {
    done.emplace_back(line.text);
    framed_.PhaseDone(line);
  }
  void ErrorLine(int row, std::string_view text) override {
    errors.emplace_back(text);
    framed_.ErrorLine(row, text);
  }
  void HelpLine(std::string_view text) override {
    help.emplace_back(text);
    framed_.HelpLine(text);
  }

 private:
  FramedProgress framed_;
};

// A state wired to a fake platform, a recording display (of `rows` rows)
// and recording progress.
struct Harness {
  Harness() = default;
  explicit Harness(int rows) : display(platform, rows) {}

  FakePlatform platform;
  RecordingDisplay display{platform};
  Console console{display};
  RecordingProgress progress{console};
  ProgramState state{platform, console, progress};

  // The characters of `row` from `first` to `last`, as text.
  std::string Row(int row, int first = 1, int last = 80) const {
    std::string text;
    for (int c = first; c <= last; ++c)
      text.push_back(static_cast<char>(console.Model().At(0, row, c).character));
    return text;
  }
  // The row's text between the side borders, trailing blanks removed.
  std::string Inside(int row) const {
    std::string text = Row(row, 2, 78);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  std::uint8_t Attr(int row, int column) const {
    return console.Model().At(0, row, column).attribute;
  }

  // The run's last line end scrolls the screen up one row, as it did on
  // DOS, so row `row` of the last screen ends up on row `row` - 1. EndRow is
  // that row between the side borders, trailing blanks removed; ErrorRow the
  // same with the leading blanks removed too.
  std::string EndRow(int row) const { return Inside(row - 1); }
  std::string ErrorRow(int row) const {
    std::string text = EndRow(row);
    return text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
  }
  std::uint8_t EndAttr(int row, int column) const { return Attr(row - 1, column); }
};

}  // namespace grpaudit::testing

#include "driver/error_path.h"

#include <new>
#include <string>
#include <string_view>

#include "dos/platform_failure.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/console_routines.h"
#include "console/display.h"
#include "driver/driver.h"
#include "driver/process_end.h"
#include "driver/program_state.h"

namespace grpaudit {
namespace {

constexpr std::string_view kTracebackLabel = " ++ TRACEBACK:";
constexpr std::string_view kDiskTexts[] = {
    "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY",   // 70
    "FLOPPY DISK DOOR IS OPEN - CLOSE IT, THEN START OVER",  // 71
    "FAULTY FLOPPY DISK - PLEASE USE ANOTHER",               // 72
};
constexpr std::int16_t kLastDiskText = kFirstDiskFailure + 2;
constexpr std::string_view kWriteDownLine = ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<";
constexpr std::string_view kFiveSecondLine =
    " Program will terminate in 5 seconds - or strike any key ";
constexpr std::string_view kFifteenSecondLine =
    "Program will terminate in 15 seconds - or strike any key";
constexpr std::int16_t kFirstTone = 660, kSecondTone = 550;

// A number as the error lines print it: one leading blank, or the minus sign
// in its place.
std::string Signed(int number) {
  return number < 0 ? std::to_string(number) : " " + std::to_string(number);
}

void Clear(ProgramState& state, std::int16_t first, std::int16_t last) {
  state.firstRow = first;
  state.lastRow = last;
  ClearLines(state);
}

// Shows `text` centred on `row` in the colours in force. In plain mode the
// same text goes to stderr.
void ShowErrorLine(ProgramState& state, int row, std::string_view text) {
  state.console.MoveTo(row, 2);
  state.messageLine = std::string(text);
  CenterMessage(state);
  state.console.Screen().Complain(text);
}

// A countdown line on row 23, then its wait. Screen only: plain mode neither
// shows nor waits.
void Countdown(ProgramState& state, std::string_view line, std::int16_t seconds) {
  state.console.MoveTo(23, 2);
  state.messageLine = std::string(line);
  CenterMessage(state);
  state.countdownSeconds = seconds;
  CountdownWait(state);
}

void Tone(ProgramState& state, std::int16_t frequency) {
  state.toneFrequency = frequency;
  Beep(state);
}

// The steps of each entry. They hand over to each other directly, so that
// the guard of the entry first reached covers the whole path.
[[noreturn]] void FinishSteps(ProgramState& state);
[[noreturn]] void DiskSteps(ProgramState& state);
[[noreturn]] void ECodeSteps(ProgramState& state);

[[noreturn]] void TrapSteps(ProgramState& state, std::int16_t number) {
  Clear(state, 20, 23);
  state.console.MoveTo(20, 2);
  Tone(state, kFirstTone);
  Tone(state, kSecondTone);
  state.errNum = number;
  if (!state.errorText.empty()) {
    ShowErrorLine(state, 20, state.errorText);
    state.messageLine.clear();
  }
  if (state.errNum >= kFirstDiskFailure) DiskSteps(state);
  state.services.CloseAllFiles();
  if (state.errNum == 0) FinishSteps(state);
  const std::string traceback = std::string(kTracebackLabel) + Signed(state.errNum);
  state.console.MoveTo(21, 2);
  state.messageLine = traceback;
  CenterMessage(state);
  // With ECode set, FinishFailure turns to the ECode screen, which blanks
  // row 21 again: only a traceback that stays on the screen is told.
  if (state.ECode == 0) state.console.Screen().Complain(traceback);
  FinishSteps(state);
}

[[noreturn]] void FinishSteps(ProgramState& state) {
  if (state.ECode != 0) ECodeSteps(state);
  Clear(state, 22, 23);
  ShowErrorLine(state, 22, kWriteDownLine);
  state.services.CloseAllFiles();
  Countdown(state, kFiveSecondLine, 5);
  ShutDown(state);
}

[[noreturn]] void DiskSteps(ProgramState& state) {
  const bool hasText = state.errNum >= kFirstDiskFailure && state.errNum <= kLastDiskText;
  state.messageLine.clear();
  if (hasText) state.messageLine = kDiskTexts[state.errNum - kFirstDiskFailure];
  Clear(state, 22, 23);
  state.console.MoveTo(22, 2);
  CenterMessage(state);
  if (hasText) {
    state.console.Screen().Complain(state.messageLine);
    state.console.SetColors(kNormalColors.fore, kNormalColors.back);
    state.services.CloseAllFiles();
    Countdown(state, kFifteenSecondLine, 15);
  }
  ShutDown(state);
}

[[noreturn]] void ECodeSteps(ProgramState& state) {
  Clear(state, 21, 23);
  ShowErrorLine(state, 22,
                "ECode error:" + Signed(state.ECode) + ", Element:" + Signed(state.Element));
  ShutDown(state);
}

// Every entry: the run now ends as a failure, and a failure of the path's own
// steps ends it through ShutDown at once instead of entering the path again.
template <typename Steps>
[[noreturn]] void Guarded(ProgramState& state, Steps steps) {
  state.exitStatus = kExitFailure;
  try {
    steps();
  } catch (const ProcessEnd&) {
    throw;
  } catch (...) {
    // Fall through to the plain end.
  }
  ShutDown(state);
}

}  // namespace

void ErrorTrap(ProgramState& state, std::int16_t number) {
  Guarded(state, [&] { TrapSteps(state, number); });
}

void FinishFailure(ProgramState& state) {
  Guarded(state, [&] { FinishSteps(state); });
}

void DiskErrorScreen(ProgramState& state) {
  Guarded(state, [&] { DiskSteps(state); });
}

void ECodeErrorScreen(ProgramState& state) {
  Guarded(state, [&] { ECodeSteps(state); });
}

void RunWithErrorTrap(ProgramState& state, const std::function<void()>& phases) {
  state.trapArmed = true;
  try {
    phases();
  } catch (const dos::PlatformFailure& failure) {
    if (!state.trapArmed) throw;
    ErrorTrap(state, failure.number);
  } catch (const std::bad_alloc&) {
    if (!state.trapArmed) throw;
    ErrorTrap(state, kFailureOutOfMemory);
  }
}

}  // namespace grpaudit

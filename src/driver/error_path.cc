#include "driver/error_path.h"

#include <new>
#include <string>
#include <string_view>

#include "console/colors.h"
#include "console/console.h"
#include "console/console_routines.h"
#include "console/progress.h"
#include "driver/program_state.h"
#include "driver/run_end.h"
#include "failure/failure.h"

namespace grpaudit {
namespace {

constexpr int kTextRow = 20, kTracebackRow = 21, kMessageRow = 22, kCountdownRow = 23;
constexpr std::string_view kTracebackLabel = " ++ TRACEBACK:";
constexpr std::string_view kDiskTexts[] = {
    "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY",   // 70
    "FLOPPY DISK DOOR IS OPEN - CLOSE IT, THEN START OVER",  // 71
    "FAULTY FLOPPY DISK - PLEASE USE ANOTHER",               // 72
};
constexpr int kLastDiskText = kFirstDiskFailure + 2;
constexpr std::string_view kWriteDownLine = ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<";
constexpr std::string_view kFiveSecondLine =
    " Program will terminate in 5 seconds - or strike any key ";
constexpr std::string_view kFifteenSecondLine =
    "Program will terminate in 15 seconds - or strike any key";
constexpr int kFirstTone = 660, kSecondTone = 550;

// A number as the error lines print it: one leading blank, or the minus sign
// in its place.
std::string Signed(int number) {
  // Appended, not " " + std::to_string: GCC 12 takes that for an overlapping
  // copy (-Wrestrict) in optimised builds.
  std::string text(number < 0 ? 0 : 1, ' ');
  text += std::to_string(number);
  return text;
}

// A countdown line on row 23, then its wait. Screen only: plain mode neither
// shows nor waits.
void Countdown(ProgramState& state, std::string_view line, int seconds) {
  state.console.MoveTo(kCountdownRow, 2);
  CenterMessage(state.console, line);
  CountdownWait(state.console, state.platform, seconds);
}

// The steps of the screens. Each hands over to the next directly and the run
// ends when the last returns, so that the guard of the entry covers the
// whole path.
void FinishFailure(ProgramState& state, const Failure& failure);
void DiskErrorScreen(ProgramState& state, int number);
void ECodeErrorScreen(ProgramState& state, const Failure& failure);

void TrapSteps(ProgramState& state, const Failure& failure) {
  ClearLines(state.console, kTextRow, kCountdownRow);
  state.console.MoveTo(kTextRow, 2);
  Beep(state.console, kFirstTone);
  Beep(state.console, kSecondTone);
  if (!failure.text.empty()) state.progress.ErrorLine(kTextRow, failure.text);
  if (failure.number >= kFirstDiskFailure) {
    DiskErrorScreen(state, failure.number);
    return;
  }
  state.services.CloseAllFiles();
  // With a status the ECode screen blanks row 21 again, so the traceback is
  // shown only when it stays.
  if (failure.number != 0 && !IsFailureStatus(failure.status)) {
    state.progress.ErrorLine(kTracebackRow, std::string(kTracebackLabel) + Signed(failure.number));
  }
  FinishFailure(state, failure);
}

void FinishFailure(ProgramState& state, const Failure& failure) {
  if (IsFailureStatus(failure.status)) {
    ECodeErrorScreen(state, failure);
    return;
  }
  ClearLines(state.console, kMessageRow, kCountdownRow);
  state.progress.ErrorLine(kMessageRow, kWriteDownLine);
  state.services.CloseAllFiles();
  Countdown(state, kFiveSecondLine, 5);
}

void DiskErrorScreen(ProgramState& state, int number) {
  ClearLines(state.console, kMessageRow, kCountdownRow);
  if (number <= kLastDiskText) {
    state.progress.ErrorLine(kMessageRow, kDiskTexts[number - kFirstDiskFailure]);
    state.console.SetColors(kNormalColors.fore, kNormalColors.back);
    state.services.CloseAllFiles();
    Countdown(state, kFifteenSecondLine, 15);
  }
}

void ECodeErrorScreen(ProgramState& state, const Failure& failure) {
  ClearLines(state.console, kTracebackRow, kCountdownRow);
  const int element = failure.element.value_or(state.elementInHand);
  state.progress.ErrorLine(
      kMessageRow, "ECode error:" + Signed(failure.status) + ", Element:" + Signed(element));
}

}  // namespace

RunEnd ErrorTrap(ProgramState& state, const Failure& failure) {
  // A failure of the path's own steps ends the run at once instead of
  // entering the path again.
  try {
    if (failure.kind != Failure::Kind::kService) {
      TrapSteps(state, failure);
    } else if (IsFailureStatus(failure.status)) {
      ECodeErrorScreen(state, failure);
    } else {
      // The memory pool, which has no status: its line alone, on the screen
      // as it stands, before the frame.
      state.progress.ErrorLine(kMessageRow, failure.text);
    }
  } catch (...) {
    // The run ends as a failure all the same.
  }
  return {kExitFailure, {}};
}

RunEnd EnterErrorTrap(ProgramState& state) {
  try {
    throw;
  } catch (const Failure& failure) {
    return ErrorTrap(state, failure);
  } catch (const std::bad_alloc&) {
    if (!state.trapArmed) throw;
    return ErrorTrap(state, Failure::Platform(kFailureOutOfMemory));
  }
}

}  // namespace grpaudit

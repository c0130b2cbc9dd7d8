#include "driver/driver.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string_view>

#include "dos/fatal_signals.h"
#include "dos/platform.h"
#include "dos/platform_failure.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/console_routines.h"
#include "console/display.h"
#include "driver/error_path.h"
#include "dos/probes.h"
#include "driver/process_end.h"
#include "driver/program_state.h"
#include "driver/store_setup.h"
#include "console/terminal_display.h"
#include "logscan/log_scan.h"
#include "logscan/report_writer.h"
#include "store/string_store.h"
#include "wildcat/read_configuration.h"

namespace grpaudit {
namespace {

constexpr std::string_view kTitle1 =
    " GRPAUDIT version 1.01, for Wildcat 4.x BBS wcGATE NewsGroups";
constexpr std::string_view kTitle2 = " Lists imported newsgroups missing from NEWSGROUPS.DAT ";
constexpr std::string_view kTitle3 = " Reads the wcGATE UUCP log, writes GRPAUDIT.RPT";
constexpr std::string_view kConfigurationLine = "Reading MAKEWILD.DAT info";
constexpr std::string_view kPatienceLine = "Large logs may take several minutes ...    ";
constexpr std::string_view kReportLine = "Writing GRPAUDIT.RPT";
constexpr std::string_view kFinalLine = "GRPAUDIT operation is complete, see GRPAUDIT.RPT.";

constexpr std::string_view kSyntax[] = {
    "",
    "GRPAUDIT Calling syntax example:",
    "",
    "     GRPAUDIT filename.ext",
    "",
    "     where filename.ext is the name (including drive and path",
    "     if required, of the wcGATE UUCP log you wish to analyze.",
    "",
    "GRPAUDIT will generate a file named GRPAUDIT.RPT in the current",
    "directory, listing any imported newsgroups that are not set up",
    "in your NEWSGROUPS.DAT file, managed by MAKEGATE.",
    "",
};

std::string Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

bool IsRunning(ColorPair colors) {
  return colors.fore == kRunningColors.fore && colors.back == kRunningColors.back;
}

// Shows a progress line centred on `row` in `colors`. In plain mode a line is
// printed once, when its phase starts (running colours).
void ShowLine(ProgramState& state, int row, ColorPair colors, std::string_view text) {
  state.console.MoveToRow(row);
  state.foreColor = colors.fore;
  state.backColor = colors.back;
  ApplyColors(state);
  state.messageLine = std::string(text);
  CenterMessage(state);
  if (IsRunning(colors)) {
    state.console.Screen().Announce(text);
  }
  state.console.Flush();
}

void ShowPatienceLine(ProgramState& state, ColorPair colors) {
  state.console.MoveTo(13, 20);
  state.foreColor = colors.fore;
  state.backColor = colors.back;
  ApplyColors(state);
  state.console.Print(kPatienceLine);
  if (IsRunning(colors)) {
    state.console.Screen().Announce(Trimmed(kPatienceLine));
  }
  state.console.Flush();
}

// The end of a run that the error path did not take: the terminal as it was
// found, one line on stderr, status 1. It builds no strings, so it works when
// memory has run out too.
[[noreturn]] void EndUnhandled(ProgramState& state, const char* what) {
  try {
    state.console.Screen().Restore(state.console.Model());
  } catch (...) {
    // The message and the status matter more than the screen now.
  }
  std::fprintf(stderr, "grpaudit: %s\n", what);
  state.exitStatus = kExitFailure;
  throw ProcessEnd{state.exitStatus};
}

}  // namespace

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail.push_back(' ');
    tail.append(argv[i]);
  }
  const std::size_t first = tail.find_first_not_of(' ');
  tail.erase(0, first == std::string::npos ? tail.size() : first);
  for (char& c : tail) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return tail;
}

void RunProgram(ProgramState& state, const std::string& commandTail) {
  state.spinnerChars = "\\|/-";
  if (commandTail.empty()) ShowSyntax(state);
  state.logPath = Trimmed(commandTail);
  std::string pattern = state.logPath;
  CountMatchingFiles(state.platform, pattern, state.matchCount);
  if (state.matchCount == 0) ShowSyntax(state);

  SetUpStore(state);

  state.title1 = kTitle1;
  state.title2 = kTitle2;
  state.title3 = kTitle3;
  DrawFrame(state);

  RunWithErrorTrap(state, [&] {
    DosVersion(state.dosVersion);
    if (state.dosVersion > 299) state.openShareMode = 0x40;

    ShowLine(state, 7, kRunningColors, kConfigurationLine);
    ReadConfiguration(state);
    ShowLine(state, 7, kDoneColors, kConfigurationLine);

    const std::string logLine = "Reading " + state.logPath;
    ShowLine(state, 10, kRunningColors, logLine);
    ShowPatienceLine(state, kRunningColors);
    ScanLog(state);
    ShowLine(state, 10, kDoneColors, logLine);
    ShowPatienceLine(state, kDoneColors);

    ShowLine(state, 16, kRunningColors, kReportLine);
    WriteReport(state);
    ShowLine(state, 16, kDoneColors, kReportLine);

    ShowLine(state, 19, kRunningColors, kFinalLine);
  });
  state.exitStatus = kExitSuccess;
  ShutDown(state);
}

void ShowSyntax(ProgramState& state) {
  Console& console = state.console;
  console.SetScrollRegion(1, console.Model().Rows());
  console.ClearRegion();
  console.MoveToRow(6);
  console.SetColors(kHelpColors.fore, kHelpColors.back);
  for (std::string_view line : kSyntax) {
    console.PrintLine(line);
    console.Screen().Announce(line);
  }
  console.SetColors(kNormalColors.fore, kNormalColors.back);
  state.exitStatus = kExitHelp;
  ShutDown(state);
}

void ShutDown(ProgramState& state) {
  state.trapArmed = false;
  // A failure while ending still ends the run, and never as a success.
  try {
    state.services.CloseAllFiles();
    if (state.storeNumber > 0) {
      std::int16_t function = 5, status = 0, count = 0;
      std::int32_t budget = 0;
      StoreControl(function, state.storeNumber, budget, count, status);
    }
    std::int16_t videoMode = 0, textColumns = 0, egaMemoryKB = 0;
    ProbeVideo(state.console, videoMode, textColumns, state.screenRows, egaMemoryKB,
               state.adapterFlags);
    if (state.screenRows < 2) state.screenRows = 24;

    Console& console = state.console;
    console.SetScrollRegion(1, state.screenRows);
    console.MoveTo(state.screenRows, 79);
    console.SetColors(kNormalColors.fore, kNormalColors.back);
    console.PrintLine("");
  } catch (...) {
    state.exitStatus = kExitFailure;
  }
  try {
    state.console.Screen().Restore(state.console.Model());
  } catch (...) {
    state.exitStatus = kExitFailure;
  }
  throw ProcessEnd{state.exitStatus};
}

void RunGuarded(ProgramState& state, const std::string& commandTail) {
  try {
    RunProgram(state, commandTail);
  } catch (const ProcessEnd&) {
    throw;
  } catch (const dos::PlatformFailure& failure) {
    char what[64];
    std::snprintf(what, sizeof what, "system failure %d before start-up completed",
                  static_cast<int>(failure.number));
    EndUnhandled(state, what);
  } catch (const std::bad_alloc&) {
    EndUnhandled(state, "out of memory");
  } catch (const std::exception& failure) {
    EndUnhandled(state, failure.what());
  } catch (...) {
    EndUnhandled(state, "unexpected failure");
  }
}

void RunGrpaudit(int argc, char** argv) {
  dos::InstallFatalSignalHandlers();
  std::unique_ptr<Display> display = OpenDisplay();
  Console console(*display);
  ProgramState state(dos::SystemPlatform(), console);
  RunGuarded(state, CommandTail(argc, argv));
}

}  // namespace grpaudit

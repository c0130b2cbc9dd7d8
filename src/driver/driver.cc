#include "driver/driver.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "console/colors.h"
#include "console/console.h"
#include "console/console_routines.h"
#include "console/cp437.h"
#include "console/display.h"
#include "console/plain_display.h"
#include "console/plain_progress.h"
#include "console/progress.h"
#include "console/screen_geometry.h"
#include "console/spinner_cell.h"
#include "dos/dos_path.h"
#include "dos/dos_services.h"
#include "driver/error_path.h"
#include "driver/program_state.h"
#include "driver/run_end.h"
#include "driver/store_setup.h"
#include "driver/version.h"
#include "failure/failure.h"
#include "logscan/log_scan.h"
#include "platform/fatal_signals.h"
#include "platform/host_help.h"
#include "platform/host_paths.h"
#include "platform/platform.h"
#include "report/report_writer.h"
#include "store/string_store.h"
#include "terminal/terminal_display.h"
#include "wildcat/read_configuration.h"

namespace grpaudit {
namespace {

// The first title, before and after the version.
constexpr std::string_view kTitleVersion = " GRPAUDIT version ";
constexpr std::string_view kTitleProgram = ", for Wildcat 4.x BBS wcGATE NewsGroups";
constexpr std::string_view kTitle2 = " Lists imported newsgroups missing from NEWSGROUPS.DAT ";
constexpr std::string_view kTitle3 = " Reads the wcGATE UUCP log, writes GRPAUDIT.RPT";
constexpr std::string_view kSpinnerGlyphs = "\\|/-";

// The progress lines, by where they stand on the screen.
constexpr ProgressLine kConfigurationLine{7, "Reading MAKEWILD.DAT info"};
constexpr int kLogRow = 10;
constexpr ProgressLine kPatienceLine{13, "Large logs may take several minutes ...    ", 20};
constexpr int kSpinnerRow = 13, kSpinnerColumn = 60;
constexpr ProgressLine kReportLine{16, "Writing GRPAUDIT.RPT"};
constexpr ProgressLine kFinalLine{19, "GRPAUDIT operation is complete, see GRPAUDIT.RPT."};
constexpr int kFirstHelpRow = 6;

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

// What --help adds: the options, with the host's own way to ask for the
// help, and where the manual is.
std::vector<std::string> OptionLines() {
  const std::string_view hostSwitch = platform::HostHelpSwitch();
  std::string options = "Alone on the command line, --help (or -h";
  if (!hostSwitch.empty()) options.append(", ").append(hostSwitch);
  options += ") shows this text and";
  std::string manual = "--version the version. The manual: ";
  manual.append(platform::ManualReference()).append(".");
  return {options, manual, ""};
}

// "--help", "-h" or the host's own switch as the whole command line.
bool AsksForHelp(const std::string& typed) {
  const std::string_view hostSwitch = platform::HostHelpSwitch();
  return typed == "--help" || typed == "-h" || (!hostSwitch.empty() && typed == hostSwitch);
}

// The help lines, from row 6 in the help colours; the framed screen is
// cleared first, plain mode prints them on stdout.
void DrawHelp(ProgramState& state, bool withOptions) {
  Console& console = state.console;
  console.SetScrollRegion(1, console.Model().Rows());
  console.ClearRegion();
  console.MoveToRow(kFirstHelpRow);
  console.SetColors(kHelpColors.fore, kHelpColors.back);
  for (std::string_view line : kSyntax) state.progress.HelpLine(line);
  if (withOptions) {
    for (const std::string& line : OptionLines()) state.progress.HelpLine(line);
  }
  console.SetColors(kNormalColors.fore, kNormalColors.back);
}

std::string Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// The end of a run that the error path did not take: the terminal as it was
// found, one line on stderr, status 1. It builds no strings, so it works when
// memory has run out too.
int EndUnhandled(ProgramState& state, const char* what) {
  try {
    state.console.Screen().Restore(state.console.Model());
  } catch (...) {
    // The message and the status matter more than the screen now.
  }
  std::fprintf(stderr, "grpaudit: %s\n", what);
  return kExitFailure;
}

void RunPhases(ProgramState& state) {
  Progress& progress = state.progress;

  // The DOS version is not asked for first: every host answers as DOS 5,
  // which knows the sharing mode that MAKEWILD.DAT is opened with.
  progress.PhaseStarted(kConfigurationLine);
  state.boardName = ReadConfiguration(state.platform, state.services).boardName;
  progress.PhaseDone(kConfigurationLine);

  const std::string logText = "Reading " + state.logPath.dos;
  const ProgressLine logLine{kLogRow, logText};
  progress.PhaseStarted(logLine);
  progress.PhaseStarted(kPatienceLine);
  SpinnerCell spinnerCell(state.console, kSpinnerGlyphs, kSpinnerRow, kSpinnerColumn);
  NoScanProgress plain;
  ScanProgress& scanProgress =
      state.console.Screen().FullScreen() ? static_cast<ScanProgress&>(spinnerCell) : plain;
  const ScanResult scan = ScanLog(state.platform, state.logPath, state.store, scanProgress);
  state.groups = scan.groups;
  state.elementInHand = scan.lastElement;
  progress.PhaseDone(logLine);
  progress.PhaseDone(kPatienceLine);

  progress.PhaseStarted(kReportLine);
  WriteReport(state.platform, state.boardName, state.store, state.groups);
  progress.PhaseDone(kReportLine);

  progress.PhaseStarted(kFinalLine);
}

}  // namespace

std::string TypedCommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line.push_back(' ');
    line.append(argv[i]);
  }
  return Trimmed(line);
}

RunEnd RunProgram(ProgramState& state, const std::string& typed) {
  if (typed.empty()) return ShowSyntax(state);
  state.logPath = dos::MakeTypedPath(typed);
  // Letter case aside, the count finds what the name as typed finds; a name
  // found as typed needs no count, whose upper-cased names list directories.
  if (!dos::ExistsAsTyped(state.platform, state.logPath) &&
      dos::CountMatchingFiles(state.platform, state.logPath.upper) == 0) {
    return ShowSyntax(state, typed);
  }

  // The one catch of the run: from the store set-up on, the error path
  // takes the failures.
  try {
    SetUpStore(state);
    // Until the log scan works on the store, failures name the element
    // count the store was set up for.
    state.elementInHand = kStoreElements;
    const std::string title1 =
        std::string(kTitleVersion) + kProgramVersion + std::string(kTitleProgram);
    DrawFrame(state.console, {title1, kTitle2, kTitle3});
    state.trapArmed = true;
    RunPhases(state);
    return {kExitSuccess, {}};
  } catch (...) {
    return EnterErrorTrap(state);
  }
}

RunEnd ShowSyntax(ProgramState& state, std::string_view unmatched) {
  DrawHelp(state, false);
  RunEnd end{kExitHelp, {}};
  if (!unmatched.empty()) {
    end.afterword = std::string(kErrorPrefix) + "no file matches " +
                    GlyphText(platform::ScreenBytes(unmatched), LocaleGlyphs()) + "\n";
  }
  return end;
}

RunEnd ShowHelp(ProgramState& state) {
  DrawHelp(state, true);
  // The help is what was asked for: when it could not be written, the run
  // did not do its job.
  const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  return {written ? kExitSuccess : kExitFailure, {}};
}

int ShutDown(ProgramState& state, const RunEnd& end) {
  state.trapArmed = false;
  int status = end.status;
  // A failure while ending still ends the run, and never as a success.
  try {
    state.services.CloseAllFiles();
    StoreControl(state.store, kStoreReleaseAll, 0, 0);
    const int rows = ScreenRows(state.console);
    Console& console = state.console;
    console.SetScrollRegion(1, rows);
    // The closing line end on the bottom row scrolls the last screen up,
    // so the prompt comes below it.
    console.MoveTo(rows, kFrameRight);
    console.SetColors(kNormalColors.fore, kNormalColors.back);
    console.PrintLine("");
  } catch (...) {
    status = kExitFailure;
  }
  try {
    state.console.Screen().Restore(state.console.Model());
  } catch (...) {
    status = kExitFailure;
  }
  // Once the terminal is given back, so that the line stands below the last
  // screen.
  if (!end.afterword.empty()) WriteText(stderr, end.afterword);
  return status;
}

int RunGuarded(ProgramState& state, const std::string& typed) {
  RunEnd end;
  try {
    end = RunProgram(state, typed);
  } catch (const Failure& failure) {
    char what[64];
    std::snprintf(what, sizeof what, "system failure %d before start-up completed",
                  static_cast<int>(failure.number));
    return EndUnhandled(state, what);
  } catch (const std::bad_alloc&) {
    return EndUnhandled(state, "out of memory");
  } catch (const std::exception& failure) {
    return EndUnhandled(state, failure.what());
  } catch (...) {
    return EndUnhandled(state, "unexpected failure");
  }
  return ShutDown(state, end);
}

int RunGrpaudit(int argc, char** argv) {
  // An option counts only as the whole command line, as the path is taken.
  const std::string typed = TypedCommandLine(argc, argv);
  if (typed == "--version") {
    std::printf("grpaudit %s\n", kProgramVersion);
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    return written ? kExitSuccess : kExitFailure;
  }
  const bool help = AsksForHelp(typed);
  platform::InstallFatalSignalHandlers();
  // Asked-for help is text to read or to pipe: it never takes the screen.
  std::unique_ptr<Display> display = help ? std::make_unique<PlainDisplay>() : OpenDisplay();
  Console console(*display);
  std::unique_ptr<Progress> progress = OpenProgress(console);
  ProgramState state(platform::SystemPlatform(), console, *progress);
  if (help) return ShutDown(state, ShowHelp(state));
  return RunGuarded(state, typed);
}

}  // namespace grpaudit

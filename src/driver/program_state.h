#pragma once
// What one step of the run hands to a later one, or to the error path and
// ShutDown. It lives in the driver for the whole run.

#include <cstdint>
#include <string>

#include "dos/dos_path.h"
#include "dos/dos_services.h"
#include "shared/group_counts.h"
#include "store/string_store.h"

namespace grpaudit {

namespace platform {
class Platform;
}
class Console;
class Progress;

struct ProgramState {
  ProgramState(platform::Platform& platformIn, Console& consoleIn, Progress& progressIn)
      : platform(platformIn), console(consoleIn), progress(progressIn), services(platformIn) {}

  platform::Platform& platform;
  Console& console;
  Progress& progress;
  // The DOS-style file services and the files they hold open.
  dos::DosServices services;

  bool trapArmed = false;  // failures now end on the error screen

  dos::TypedPath logPath;  // the log as the command line names it
  StringStore store;       // the newsgroup store, once it is set up
  // The store element last worked on, which the error path shows with a
  // status that does not name its own.
  std::int16_t elementInHand = 0;
  std::string boardName;  // from MAKEWILD.DAT, for the report
  GroupCounts groups;     // what the scan collected, for the report
};

}  // namespace grpaudit

#pragma once
// The program-wide state record. It lives in the driver for the whole run;
// phase and console routines take it by reference and talk to each other only
// through its fields. Texts are 8-bit strings; numbers are 16-bit signed
// unless noted.

#include <cstdint>
#include <string>

#include "dos/dos_services.h"
#include "logscan/group_index.h"

namespace grpaudit {

namespace dos {
class Platform;
}
class Console;

struct ProgramState {
  ProgramState(dos::Platform& platformIn, Console& consoleIn)
      : platform(platformIn), console(consoleIn), services(platformIn) {}

  dos::Platform& platform;
  Console& console;
  // The DOS-style file services, their frame state and open handles.
  dos::DosServices services;

  // Run control.
  bool trapArmed = false;
  int exitStatus = 0;  // what ShutDown ends the process with

  // Driver.
  std::string spinnerChars;
  std::string logPath;
  std::int16_t matchCount = 0;
  std::string title1, title2, title3;
  std::int16_t dosVersion = 0;
  std::int16_t openShareMode = 0;
  std::int16_t storeNumber = 0;

  // Console.
  std::string messageLine;
  std::int16_t foreColor = 0, backColor = 0;
  std::int16_t screenRows = 0;
  std::uint16_t adapterFlags = 0;
  std::int16_t separatorRow = 0;
  std::int16_t firstRow = 0, lastRow = 0;
  std::string blankLine;
  std::int16_t countdownSeconds = 0;
  std::int16_t toneFrequency = 0;

  // Error path.
  std::string errorText;
  std::int16_t errNum = 0;
  std::int16_t ECode = 0;
  std::int16_t Element = 0;

  // Shared by the service calls.
  std::int16_t serviceFunction = 0;
  std::int16_t searchAttribute = 0;

  // Locating and decoding MAKEWILD.DAT.
  std::string makewildName;
  std::string makewildPath;
  std::string searchDir;
  std::int16_t currentDrive = 0;
  std::int16_t makewildHandle = 0;
  std::int16_t blockSize = 0;
  std::string makewildBlock;
  std::int16_t transferCount = 0;
  std::int16_t fieldPosition = 0, fieldMaxLength = 0;
  std::string fieldText;
  std::int32_t fieldValue = 0;
  std::string makewildVersionText;
  std::int16_t makewildVersion = 0;
  std::string boardName;
  std::int32_t maxFileAreas = 0;
  std::int32_t maxConferences = 0;

  // Log scan and distinct collection. Lengths are 32-bit: a name may be
  // longer than 32,767 characters.
  std::string groupListText;
  std::string candidateName;
  std::int16_t spinnerIndex = 0;
  std::int16_t screenPage = 0, spinnerRow = 0, spinnerColumn = 0;
  std::int16_t groupCount = 0;
  std::string storedName;
  std::int32_t maxNameLength = 0;
  std::int32_t fetchedLength = 0;
  // Beside the store: from each stored name to its element.
  GroupIndex groupIndex;

  // Report.
  std::string reportTitle;
  std::int16_t reportIndent = 0;

  // Store set-up.
  std::int32_t storeBudget = 0;
};

}  // namespace grpaudit

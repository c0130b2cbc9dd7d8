#pragma once
// The errno-style results that standard errno has no name for. Each
// platform turns its own codes into them; src/dos gives them their DOS
// meaning.

namespace grpaudit::platform {

// A drive letter the host does not have (DOS error 15).
inline constexpr int kInvalidDrive = -15;
// No medium in the drive (a drive not ready), and a medium of the wrong type.
inline constexpr int kNoMedium = -2;
inline constexpr int kWrongMedium = -3;

}  // namespace grpaudit::platform

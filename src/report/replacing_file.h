#pragma once
// A file written beside its target and renamed over it only when complete,
// so the target is either the earlier file or the whole new one, never a part.
//
// Where the file system offers it, the new file has no name while it is
// written: nothing is left behind if the run dies, even by SIGKILL. Commit
// syncs it, links it under a fresh random name and renames that over the
// target. Elsewhere the file gets a random name at once, created exclusively.
// Either way the name is registered with the fatal-signal handler, which
// removes it if the run is killed, and only ever a name this run created.
// The file is held (Platform::CreateNew) from its creation until it is
// renamed or removed, and each run takes a shared lock on the directory
// too, without waiting; a run that finds no other lock there removes the
// files with such names that are regular files of its user and that no run
// holds: what runs that were killed (even by SIGKILL, after the name was
// given) left. A file of a run at work, whatever it could lock, and another
// user's file are never touched, and no number of leftovers can make a run
// fail. A replaced target's
// permission bits (not its set-id and sticky bits), and its owner and group as far as the process
// may set them, go to the new file; a new target gets 0666 less the umask.

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace grpaudit {

class ReplacingFile {
 public:
  // Refuses a target that exists and may not be written, then creates the
  // new file in the target's directory. Failures throw a platform Failure.
  ReplacingFile(platform::Platform& platform, std::string target);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  void Write(std::string_view data);
  // Gives the file the target's mode and owner, flushes it to the device,
  // closes it and renames it over the target.
  void Commit();

 private:
  // Puts the file under a random name beside the target through `make`
  // (which creates or links it there, and answers EEXIST when the name is
  // taken), trying names until one is free, and registers the name with the
  // signal handler, which removes it.
  template <typename Make>
  void MakeUnderRandomName(Make make);
  // Removes what killed runs left when no other run is writing here, then
  // takes the lock that marks this run's file as live.
  void RemoveLeftovers();

  platform::Platform& platform_;
  std::string target_;
  std::string temporary_;
  bool replacing_ = false;
  platform::FileOwnership earlier_;
  int fd_ = -1;
  int hold_ = -1;      // the shared lock on the directory
  int fileHold_ = -1;  // the file's second descriptor, from its close to its rename
  bool committed_ = false;
};

}  // namespace grpaudit

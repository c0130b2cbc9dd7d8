#pragma once
// A file written beside its target and renamed over it only when complete,
// so the target is either the earlier file or the whole new one, never a part.
// Until then the new file has a temporary name of its own; if the work fails
// (the object goes without Commit) or the run is killed by a signal, the
// temporary file is removed and the target stays as it was.

#include <string>
#include <string_view>

#include "dos/platform.h"

namespace grpaudit {

class ReplacingFile {
 public:
  // Refuses a target that exists and may not be written, then creates the
  // temporary file (permissions of a newly created file) in the target's
  // directory. Failures throw a platform Failure.
  ReplacingFile(dos::Platform& platform, std::string target);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  void Write(std::string_view data);
  // Flushes the file to the device, closes it and renames it over the target.
  void Commit();

  const std::string& TemporaryPath() const { return temporary_; }

 private:
  dos::Platform& platform_;
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace grpaudit

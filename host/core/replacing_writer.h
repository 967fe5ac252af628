// Writing a file whole and replacing the old one only once the new one is
// complete: the bytes go to a fresh file beside the target, which takes the
// target's attributes and is moved over it after the last write. Any failure
// leaves the target as it was and removes the fresh file.
//
// Where the folder takes no new file, the target is written in place, its
// old contents kept in the temporary folder until the new ones are complete
// and put back when the write fails.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/core/host_files.h"

class ReplacingWriter {
 public:
  ReplacingWriter(HostFiles& files, std::string target);
  ~ReplacingWriter();  // abandons an uncommitted write
  ReplacingWriter(const ReplacingWriter&) = delete;
  ReplacingWriter& operator=(const ReplacingWriter&) = delete;

  bool Open();  // false when the target can be neither replaced nor written
  bool Write(std::string_view bytes);
  bool Commit();  // false leaves the target with its old contents

 private:
  enum class Mode { kClosed, kBeside, kNewTarget, kInPlace };
  bool OpenBeside();
  bool OpenInPlace();
  void Abandon();

  HostFiles& files_;
  std::string target_;
  std::string temporary_;  // the fresh file beside the target
  std::string backup_;     // the old contents while the target is written in place
  std::unique_ptr<OutputFile> file_;
  Mode mode_ = Mode::kClosed;
  bool failed_ = false;
};

// The name of a fresh file for the file name `name`, for the attempt-th try:
// the front of the name (as far as it is ASCII), "~", a number and ".tmp"
// where that fits, never longer than `name`, so a target that fits the system's path limit has a
// fresh file that fits too. Empty once the names of that length run out. The
// name itself can come up for a short name; the caller skips it.
std::string TemporaryNameFor(std::string_view name, int attempt);

// Writing a file whole and replacing the old one only once the new one is
// complete: the bytes go to a fresh file beside the target, which is moved
// over the target after the last write. Any failure leaves the target as it
// was and removes the fresh file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/bridge/host_system.h"

class ReplacingWriter {
 public:
  ReplacingWriter(HostSystem& system, std::string target);
  ~ReplacingWriter();  // abandons an uncommitted write
  ReplacingWriter(const ReplacingWriter&) = delete;
  ReplacingWriter& operator=(const ReplacingWriter&) = delete;

  bool Open();  // false when no file could be created beside the target
  bool Write(std::string_view bytes);
  bool Commit();  // closes and replaces the target; false leaves it untouched

 private:
  void Abandon();

  HostSystem& system_;
  std::string target_;
  std::string temporary_;
  std::unique_ptr<OutputFile> file_;
  bool failed_ = false;
};

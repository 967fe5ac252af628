// Where each file location's data was last installed, so that a second entry
// using the same data copies that file instead of decompressing it again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SystemFiles;

class TFileSlots {
 public:
  explicit TFileSlots(size_t locationCount) : slots_(locationCount) {}

  // The file last installed from the location through the same file-system
  // view, when it is still there; nullopt otherwise (decompress again).
  std::optional<std::string> Reusable(SystemFiles& files, size_t location, bool is64Bit) const;
  // The location's data is now complete at path: call only once the file
  // holds it under its own name. Any other location's slot naming the same
  // path is cleared, as its data is gone from there.
  void Record(size_t location, const std::string& path, bool is64Bit);

 private:
  struct Slot {
    bool used = false;
    bool is64Bit = false;
    uint32_t crc = 0;  // of the lowercased path, compared before the paths
    std::string path;
  };
  std::vector<Slot> slots_;
};

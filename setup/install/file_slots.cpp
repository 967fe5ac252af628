#include "setup/install/file_slots.h"

#include "setup/foundation/crc32.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_files.h"

namespace {

uint32_t pathCrc(const std::string& path) {
  const std::string lower = AsciiLowerCase(path);
  return Crc32(lower.data(), lower.size());
}

}  // namespace

std::optional<std::string> TFileSlots::Reusable(SystemFiles& files, size_t location, bool is64Bit) const {
  if (location >= slots_.size()) return std::nullopt;
  const Slot& slot = slots_[location];
  if (!slot.used || slot.is64Bit != is64Bit) return std::nullopt;
  const uint32_t attributes = files.GetAttributes(is64Bit, slot.path);
  if (attributes == kInvalidFileAttributes || (attributes & kFileAttributeDirectory) != 0) return std::nullopt;
  return slot.path;
}

void TFileSlots::Record(size_t location, const std::string& path, bool is64Bit) {
  if (location >= slots_.size()) return;
  const uint32_t crc = pathCrc(path);
  // Through the other view the same name may be the same file (outside the
  // system folder it is); clearing costs only a decompression.
  for (Slot& slot : slots_) {
    if (slot.used && slot.crc == crc && SameTextAscii(slot.path, path)) slot = Slot{};
  }
  slots_[location] = Slot{true, is64Bit, crc, path};
}

// The PE headers, the section table and the resource tree down to the first
// RT_VERSION leaf, whose VS_FIXEDFILEINFO carries the file version. Every
// offset read from the file is checked against the file's size before use.
#include "tools/setupbuild/pe_version.h"

#include <vector>

#include "setup/foundation/file_class.h"

namespace {

constexpr uint32_t kRtVersion = 16;
constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr uint16_t kMachineI386 = 0x14C;
constexpr uint16_t kMachineAmd64 = 0x8664;

class TImage {
 public:
  explicit TImage(TFile& file) : file_(file), size_(file.Size()) {}

  bool contains(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
  bool read(uint64_t offset, void* buffer, uint32_t count) {
    if (!contains(offset, count)) return false;
    file_.Seek(offset);
    file_.ReadBuffer(buffer, count);
    return true;
  }
  bool u16(uint64_t offset, uint16_t& v) {
    uint8_t b[2];
    if (!read(offset, b, 2)) return false;
    v = uint16_t(b[0] | b[1] << 8);
    return true;
  }
  bool u32(uint64_t offset, uint32_t& v) {
    uint8_t b[4];
    if (!read(offset, b, 4)) return false;
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
  }

 private:
  TFile& file_;
  uint64_t size_;
};

struct TSection {
  uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
};

bool fileOffset(const std::vector<TSection>& sections, uint32_t rva, uint64_t& offset) {
  for (const TSection& s : sections) {
    const uint32_t extent = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
    if (rva >= s.virtualAddress && rva - s.virtualAddress < extent) {
      if (rva - s.virtualAddress >= s.rawSize) return false;  // not in the file
      offset = uint64_t(s.rawOffset) + (rva - s.virtualAddress);
      return true;
    }
  }
  return false;
}

// The entry of a resource directory with the given id, or its first entry
// when id is 0; its OffsetToData field.
bool directoryEntry(TImage& image, uint64_t directory, uint32_t id, uint32_t& target) {
  uint16_t named, ids;
  if (!image.u16(directory + 12, named) || !image.u16(directory + 14, ids)) return false;
  const uint32_t count = uint32_t(named) + ids;
  for (uint32_t i = 0; i < count && i < 4096; i++) {
    uint32_t name, data;
    const uint64_t entry = directory + 16 + uint64_t(i) * 8;
    if (!image.u32(entry, name) || !image.u32(entry + 4, data)) return false;
    if (id == 0 || name == id) {
      target = data;
      return true;
    }
  }
  return false;
}

void readFacts(TImage& image, TPeFacts& facts) {
  uint16_t mz;
  uint32_t peOffset, signature;
  if (!image.u16(0, mz) || mz != 0x5A4D || !image.u32(0x3C, peOffset)) return;
  if (!image.u32(peOffset, signature) || signature != 0x00004550) return;
  const uint64_t coff = uint64_t(peOffset) + 4;
  uint16_t machine, sectionCount, optionalSize, magic;
  if (!image.u16(coff, machine) || !image.u16(coff + 2, sectionCount) || !image.u16(coff + 16, optionalSize)) return;
  const uint64_t optional = coff + 20;
  if (!image.u16(optional, magic) || (magic != 0x10B && magic != 0x20B)) return;
  facts.isProgram = machine == kMachineI386 || machine == kMachineAmd64;
  const uint64_t directories = optional + (magic == 0x10B ? 96 : 112);
  uint32_t directoryCount, resourceRva;
  if (!image.u32(directories - 4, directoryCount) || directoryCount < 3) return;
  if (directories + 3 * 8 > optional + optionalSize || !image.u32(directories + 2 * 8, resourceRva) || resourceRva == 0) {
    return;
  }
  std::vector<TSection> sections;
  const uint64_t table = optional + optionalSize;
  for (uint32_t i = 0; i < sectionCount && i < 96; i++) {
    TSection s;
    const uint64_t at = table + uint64_t(i) * 40;
    if (!image.u32(at + 8, s.virtualSize) || !image.u32(at + 12, s.virtualAddress) || !image.u32(at + 16, s.rawSize) ||
        !image.u32(at + 20, s.rawOffset)) {
      return;
    }
    sections.push_back(s);
  }
  uint64_t base;
  if (!fileOffset(sections, resourceRva, base)) return;
  // Type, name, language: the first two are directories, the last a leaf.
  uint32_t target;
  uint64_t directory = base;
  for (uint32_t level = 0; level < 3; level++) {
    if (!directoryEntry(image, directory, level == 0 ? kRtVersion : 0, target)) return;
    const bool isDirectory = (target & 0x80000000u) != 0;
    if (isDirectory != (level < 2)) return;
    directory = base + (target & 0x7FFFFFFFu);
  }
  uint32_t dataRva, dataSize;
  if (!image.u32(directory, dataRva) || !image.u32(directory + 4, dataSize)) return;
  uint64_t data;
  // A resource cut short is no resource, as the system's loader sees it.
  if (!fileOffset(sections, dataRva, data) || !image.contains(data, dataSize)) return;
  // VS_VERSIONINFO: three 16-bit fields, the key "VS_VERSION_INFO" in
  // UTF-16 with its NUL, padding to 32 bits, then the fixed part.
  const uint64_t fixed = data + 40;
  uint16_t valueLength;
  uint32_t fixedSignature;
  if (dataSize < 40 + 52 || !image.u16(data + 2, valueLength) || valueLength < 52) return;
  if (!image.u32(fixed, fixedSignature) || fixedSignature != kFixedFileInfoSignature) return;
  if (!image.u32(fixed + 8, facts.versionMS) || !image.u32(fixed + 12, facts.versionLS)) return;
  facts.hasVersion = true;
}

}  // namespace

TPeFacts ReadPeFacts(SystemFiles& files, const std::string& path) {
  TPeFacts facts;
  TFile file(files, path, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
  TImage image(file);
  readFacts(image, facts);
  if (!facts.hasVersion) facts.versionMS = facts.versionLS = 0;
  return facts;
}

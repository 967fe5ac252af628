// The file extractor on arbitrary file data: a one-file setup whose location
// entry comes from the input's first 33 bytes and whose file data is the rest.
// Corruption must end in the source-is-corrupted message (an ESetupError);
// any other exception, a crash or a hang is a find.
//
// Input: byte 0 bits 0-1 the compression method, bit 2 compressed, bit 3
// encrypted (password "fuzz"), bit 4 call filter, bit 5 verify; then
// StartOffset, ChunkSuboffset, FileSize (at most 1 MB) and ChunkCompressedSize
// as 32-bit little-endian numbers; then the MD5 sum; then the file data.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "setup/data/extract.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/real_system_api.h"

namespace {

constexpr size_t kHeaderSize = 33;
constexpr uint32_t kMaxFileSize = 1 << 20;

std::string ScratchFile(const char* what) { return "/tmp/extractor_fuzz." + std::to_string(getpid()) + "." + what; }

struct ScratchFiles {
  std::string program = ScratchFile("setup.exe");
  std::string output = ScratchFile("out");
  ~ScratchFiles() {
    unlink(program.c_str());
    unlink(output.c_str());
  }
};

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchFiles files;
  if (size < kHeaderSize) return 0;
  const uint8_t options = data[0];
  TSetupFileLocationEntry location;
  location.StartOffset = Le32(data + 1);
  location.ChunkSuboffset = Le32(data + 5) % (4 * kMaxFileSize);
  location.FileSize = Le32(data + 9) % (kMaxFileSize + 1);
  location.ChunkCompressedSize = Le32(data + 13);
  std::memcpy(location.MD5.data(), data + 17, 16);
  if (options & 0x04) location.Flags.Include(TSetupFileLocationFlag::ChunkCompressed);
  if (options & 0x08) location.Flags.Include(TSetupFileLocationFlag::ChunkEncrypted);
  if (options & 0x10) location.Flags.Include(TSetupFileLocationFlag::CallInstructionOptimized);
  const bool verify = options & 0x20;
  {
    // One byte of "program" before the file data: FileDataOffset must not be 0.
    TFile out(RealSystemFiles(), files.program, FileCreateDisposition::CreateAlways, FileAccess::Write,
              FileSharing::None);
    out.WriteBuffer("P", 1);
    if (size > kHeaderSize) out.WriteBuffer(data + kHeaderSize, uint32_t(size - kHeaderSize));
  }
  TFileExtractorSettings settings;
  settings.CompressMethod = options & 3;
  settings.SetupProgramPath = files.program;
  settings.SourceDir = "/tmp";
  settings.FileDataOffset = 1;
  TFileExtractor extractor(settings, RealSystemFiles(), RealSystemApi().memory);
  extractor.SetCryptKey(u"fuzz");
  TFile out(RealSystemFiles(), files.output, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite,
            FileSharing::None);
  // Twice: the second time backwards from the end of the file, so the chunk
  // is opened again, after a failure or not.
  for (int round = 0; round < 2; round++) {
    try {
      extractor.SeekTo(location, {});
      extractor.DecompressFile(location, out, verify, {});
    } catch (const ESetupError&) {
    }
  }
  return 0;
}

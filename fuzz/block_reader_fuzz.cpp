// Setup data blocks from arbitrary bytes: blocks are opened back to back, as
// the setup data reader does, and read in changing piece sizes with the LZMA
// decompressor. Corruption must end in ECompressDataError; anything else
// (another exception, a crash, a hang) is a find.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "setup/data/compressed_block_reader.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/real_system_api.h"

namespace {

const std::string& scratchFile() {
  static const std::string path = "/tmp/block_reader_fuzz." + std::to_string(getpid()) + ".bin";
  [[maybe_unused]] static const bool removeAtExit = std::atexit([] { unlink(path.c_str()); }) == 0;
  return path;
}

constexpr uint32_t kMaxPayloadPerBlock = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    TFile out(RealSystemFiles(), scratchFile(), FileCreateDisposition::CreateAlways, FileAccess::Write,
              FileSharing::None);
    if (size) out.WriteBuffer(data, uint32_t(size));
  }
  TFile file(RealSystemFiles(), scratchFile(), FileCreateDisposition::OpenExisting, FileAccess::Read,
             FileSharing::Read);
  static uint8_t buffer[70000];
  uint32_t pieceSeed = size ? data[size - 1] : 0;
  for (int block = 0; block < 4; block++) {
    try {
      TCompressedBlockReader reader(file, &CreateDecompressor<TLZMADecompressor>, RealSystemApi().memory);
      uint32_t total = 0;
      while (total < kMaxPayloadPerBlock) {
        pieceSeed = pieceSeed * 1103515245u + 12345;
        const uint32_t piece = 1 + (pieceSeed >> 8) % sizeof buffer;
        reader.Read(buffer, piece);
        total += piece;
      }
    } catch (const ECompressDataError&) {
    }
  }
  return 0;
}

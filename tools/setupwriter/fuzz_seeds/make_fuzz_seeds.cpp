// Writes the seed corpora of the block reader and decompressor fuzz targets
// with the writer, so that the seeds are valid data the fuzzer then damages:
//   make_fuzz_seeds FUZZ_CORPUS_FOLDER
#include <cstdio>
#include <string>

#include "setup/foundation/file_class.h"
#include "setup/foundation/real_system_api.h"
#include "tools/setupwriter/compressed_block_writer.h"
#include "tools/setupwriter/compressor.h"

namespace {

// Generates valid inputs for two fuzz targets from fixed generator seeds. Decompressor seeds are
// streams collected in a string through Append, with a selector byte in front; block reader seeds
// are files written directly by TCompressedBlockWriter. The code creates no folders itself, so the
// decompressors and block_reader subfolders must already exist.
std::string Sample(size_t size, uint32_t seed) {
  std::string data(size, '\0');
  uint32_t x = seed;
  for (size_t i = 0; i < size; i++) {
    x = x * 1103515245u + 12345;
    const uint32_t r = x >> 16;
    // A value divisible by 9 gives 0xE8 or 0xE9, the x86 call and jump opcodes: 18 gives 0xE8 and
    // 9 gives 0xE9. Other multiples of 5 give a noise byte, and the rest is compressible text.
    data[i] = r % 9 == 0 ? char(0xE8 + (r & 1)) : r % 5 == 0 ? char(r >> 8) : "call table "[i % 11];
  }
  return data;
}

// Has the TWriteProc signature; out is the std::string passed as writeData, which must outlive the
// compressor.
void Append(void* out, const void* buffer, uint32_t count) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(buffer), count);
}

void WriteFile(const std::string& name, const std::string& bytes) {
  TFile file(RealSystemFiles(), name, FileCreateDisposition::CreateAlways, FileAccess::Write, FileSharing::None);
  file.WriteBuffer(bytes.data(), uint32_t(bytes.size()));
}

// The three parameters and the dictionary size matter only to LZMA; bzip2 reads level 5 as a block
// size of 500 KB.
TCompressorOptions Options(unsigned lc, unsigned lp, unsigned pb) {
  TCompressorOptions options;
  options.level = 5;
  options.dictionarySize = 1 << 16;
  options.lc = lc;
  options.lp = lp;
  options.pb = pb;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds FUZZ_CORPUS_FOLDER\n");
    return 2;
  }
  const std::string corpus = argv[1];

  // Decompressors: a selector byte (method, filter bit), then one stream.
  const char* const names[] = {"stored", "zlib", "bzip2", "lzma"};
  for (int method = 0; method < 4; method++) {
    for (int filtered = 0; filtered < 2; filtered++) {
      std::string stream;
      {
        // For LZMA the stream already holds its 5-byte header when this returns.
        auto compressor = CompressorClassForMethod(method)(&Append, &stream, Options(3, 0, 2));
        TCallInstructionOptimizer filter(true);
        const std::string data = Sample(filtered ? 3000 : 700, 7 + method);
        if (filtered) {
          compressor->CompressFiltered(filter, data.data(), uint32_t(data.size()));
        } else {
          compressor->Compress(data.data(), uint32_t(data.size()));
        }
        compressor->Finish();
      }
      // Filtered bzip2, for example, gives 2 | 4 = 6.
      const char selector = char(method | (filtered ? 4 : 0));
      WriteFile(corpus + "/decompressors/" + names[method] + (filtered ? "_filtered" : ""), selector + stream);
    }
  }
  std::string wide;
  {
    // Literal coding uses 0x300 << (lc + lp) probabilities, so 4 and 3 need 98304 of them against
    // 6144 for the usual 3 and 0, which makes a decoder allocate a much larger table.
    auto compressor = CompressorClassForMethod(3)(&Append, &wide, Options(4, 3, 1));
    const std::string data = Sample(1500, 99);
    compressor->Compress(data.data(), uint32_t(data.size()));
    compressor->Finish();
  }
  WriteFile(corpus + "/decompressors/lzma_lc4_lp3", char(3) + wide);

  // Block reader: whole files of blocks as the setup data holds them.
  {
    const std::string name = corpus + "/block_reader/two_blocks";
    TFile file(RealSystemFiles(), name, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite, FileSharing::None);
    TCompressedBlockWriter first(file, CompressorClassForMethod(3), Options(3, 0, 2));
    const std::string header = Sample(1200, 1);
    first.Write(header.data(), uint32_t(header.size()));
    first.Finish();
    // Created only after the first block is finished, because the constructor takes the current
    // file position as the block's start.
    TCompressedBlockWriter second(file, CompressorClassForMethod(3), Options(3, 0, 2));
    const std::string locations = Sample(300, 2);
    second.Write(locations.data(), uint32_t(locations.size()));
    second.Finish();
  }
  {
    const std::string name = corpus + "/block_reader/stored_chunks";
    TFile file(RealSystemFiles(), name, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite, FileSharing::None);
    TCompressedBlockWriter block(file, nullptr);
    // One full chunk and one of 500 bytes: with the header the file has 9 + 4100 + 504 = 4613
    // bytes.
    const std::string payload = Sample(4096 + 500, 3);
    block.Write(payload.data(), uint32_t(payload.size()));
    block.Finish();
  }
  {
    // Poorly compressible, so the LZMA payload spans several chunks.
    const std::string name = corpus + "/block_reader/lzma_chunks";
    TFile file(RealSystemFiles(), name, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite, FileSharing::None);
    TCompressedBlockWriter block(file, CompressorClassForMethod(3), Options(3, 0, 2));
    std::string payload(9000, '\0');
    uint32_t x = 5;
    // Takes the top byte of the generator because its low bits repeat after short periods, which
    // LZMA could exploit.
    for (auto& c : payload) c = char((x = x * 69069u + 1) >> 24);
    block.Write(payload.data(), uint32_t(payload.size()));
    block.Finish();
  }
  return 0;
}

// Writes the seed corpus of the extractor fuzz target: one-file setups made by
// the chunk writer for every compression method, encrypted and not, each with
// the 33-byte location header the target reads first.
// Usage: make_extractor_seeds CORPUS_DIR
#include <algorithm>
#include <cstdio>
#include <string>

#include "setup/foundation/file_class.h"
#include "setup/foundation/real_system_api.h"
#include "tools/setupwriter/chunk_writer.h"
#include "tools/setupwriter/slice_writer.h"

namespace {

// Builds one seed for each pairing of compression method and encryption. Each round writes a chunk
// of two generated files to a scratch file, reads the bytes back and puts them behind a header
// describing the second file. The generated data is the same on each run, but encrypted seeds
// differ because BeginChunk draws a random salt.
std::string Sample(size_t size, uint32_t seed) {
  std::string data(size, '\0');
  uint32_t x = seed;
  for (size_t i = 0; i < size; i++) {
    x = x * 1103515245u + 12345;
    // About one byte in seven is 0xE8, the x86 call opcode, which gives the call filter something
    // to work on.
    data[i] = (x >> 16) % 7 == 0 ? char(0xE8) : "fuzz seed "[i % 10];
  }
  return data;
}

// Keeps only the low 32 bits, which is enough for the small sizes and offsets here.
void PutLe32(std::string& out, uint64_t value) {
  for (int i = 0; i < 4; i++) out += char(value >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_extractor_seeds CORPUS_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string scratch = dir + "/.scratch";
  for (int method = 0; method <= 3; method++) {
    for (bool encrypted : {false, true}) {
      std::vector<TSetupFileLocationEntry> locations;
      {
        // The inner scope closes this unshared handle before the scratch file is opened again for
        // reading.
        TFile file(RealSystemFiles(), scratch, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite,
                   FileSharing::None);
        // This byte precedes the slice data; reading back skips it with Seek(1) and Size() - 1.
        file.WriteBuffer("P", 1);
        TSliceWriter slices(file);
        TFileDataOptions options;
        options.CompressMethod = method;
        options.Compressor.level = 6;
        options.Compressor.dictionarySize = 1 << 16;
        options.Password = u"fuzz";
        TChunkWriter writer(slices, options);
        writer.BeginChunk(method != 0, encrypted);
        for (uint32_t n = 0; n < 2; n++) {
          // Each method and file gets its own generator seed, 7 and 8 for method 3, while the
          // plain and encrypted variants share their data.
          const std::string data = Sample(n == 0 ? 700 : 2500, method * 2 + n + 1);
          size_t at = 0;
          TSetupFileLocationEntry entry;
          if (n == 1) entry.Flags.Include(TSetupFileLocationFlag::CallInstructionOptimized);
          writer.AddFile(
              [&](void* buffer, uint32_t count) {
                // Once at reaches the end, k is 0, which tells AddFile that the file is over.
                const size_t k = std::min<size_t>(count, data.size() - at);
                data.copy(static_cast<char*>(buffer), k, at);
                at += k;
                return uint32_t(k);
              },
              entry);
        }
        writer.EndChunk();
        slices.Finish();
        // Copied after EndChunk, which fills in ChunkCompressedSize, and before the writer goes
        // out of scope.
        locations = writer.Locations();
      }
      std::string body;
      {
        TFile file(RealSystemFiles(), scratch, FileCreateDisposition::OpenExisting, FileAccess::Read,
                   FileSharing::Read);
        body.resize(size_t(file.Size() - 1));
        file.Seek(1);
        file.ReadBuffer(body.data(), uint32_t(body.size()));
      }
      // The second file has suboffset 700, so reaching it means passing over the first file's
      // data.
      const TSetupFileLocationEntry& location = locations[1];
      std::string seed;
      // Encrypted bzip2, for example, gives 2 + 0x04 + 0x08 + 0x10 + 0x20 = 0x3E. With four 32-bit
      // fields and the 16-byte MD5 the header comes to 33 bytes.
      seed += char(method | (method != 0 ? 0x04 : 0) | (encrypted ? 0x08 : 0) | 0x10 | 0x20);
      PutLe32(seed, location.StartOffset);
      PutLe32(seed, location.ChunkSuboffset);
      PutLe32(seed, location.FileSize);
      PutLe32(seed, location.ChunkCompressedSize);
      seed.append(reinterpret_cast<const char*>(location.MD5.data()), 16);
      seed += body;
      const std::string name = dir + "/method" + std::to_string(method) + (encrypted ? "-encrypted" : "") + ".bin";
      FILE* out = std::fopen(name.c_str(), "wb");
      // Closing is part of the check because buffered bytes may fail to reach the disk only then.
      if (!out || std::fwrite(seed.data(), 1, seed.size(), out) != seed.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "cannot write %s\n", name.c_str());
        return 1;
      }
    }
  }
  std::remove(scratch.c_str());
  return 0;
}

// Shared pieces of the codec tests: sample data, in-memory compressed streams
// made by the writer's compressors, and a ReadProc over such a stream.
#pragma once

#include <cstdint>
#include <string>

#include "setup/data/compress.h"
#include "setup/foundation/real_system_api.h"
#include "tools/setupwriter/compressor.h"

namespace codec_test {

// Compressible data with plenty of 0xE8 and 0xE9 bytes, the same for a seed.
inline std::string SampleData(size_t size, uint32_t seed = 1) {
  std::string data(size, '\0');
  uint32_t x = seed * 2654435761u + 12345;
  for (size_t i = 0; i < size; i++) {
    x = x * 1103515245u + 12345;
    const uint32_t r = x >> 16;
    if (r % 11 == 0) {
      data[i] = char(r & 1 ? 0xE8 : 0xE9);
    } else if (r % 13 == 0) {
      data[i] = char(r >> 8);  // noise
    } else {
      data[i] = "setup data "[i % 11];  // repeats, so the data compresses
    }
  }
  return data;
}

inline void AppendToString(void* data, const void* buffer, uint32_t count) {
  static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), count);
}

// Compresses data as one stream, in pieces of at most piece bytes, through the
// encoding call filter when filtered is set.
inline std::string CompressStream(int method, const std::string& data, const TCompressorOptions& options = {},
                                  bool filtered = false, size_t piece = 70000) {
  std::string out;
  auto compressor = CompressorClassForMethod(method)(&AppendToString, &out, options);
  TCallInstructionOptimizer filter(true);
  for (size_t at = 0; at < data.size(); at += piece) {
    const uint32_t n = uint32_t(data.size() - at < piece ? data.size() - at : piece);
    if (filtered) {
      compressor->CompressFiltered(filter, data.data() + at, n);
    } else {
      compressor->Compress(data.data() + at, n);
    }
  }
  compressor->Finish();
  return out;
}

// Hands out a stream's bytes, at most maxPiece per call.
struct MemorySource {
  std::string bytes;
  size_t next = 0;
  uint32_t maxPiece = UINT32_MAX;
  uint32_t calls = 0;
  uint32_t callsAfterEnd = 0;

  static uint32_t Read(void* data, void* buffer, uint32_t count) {
    auto* self = static_cast<MemorySource*>(data);
    self->calls++;
    size_t n = self->bytes.size() - self->next;
    if (n == 0) self->callsAfterEnd++;
    if (n > count) n = count;
    if (n > self->maxPiece) n = self->maxPiece;
    self->bytes.copy(static_cast<char*>(buffer), n, self->next);
    self->next += n;
    return uint32_t(n);
  }
  void Restart(std::string newBytes) {
    bytes = std::move(newBytes);
    next = 0;
  }
};

// Decompresses size bytes in pieces of at most piece bytes.
inline std::string DecompressAll(TCustomDecompressor& decompressor, size_t size, size_t piece = 65536) {
  std::string out(size, '\0');
  for (size_t at = 0; at < size; at += piece) {
    const uint32_t n = uint32_t(size - at < piece ? size - at : piece);
    decompressor.DecompressInto(out.data() + at, n);
  }
  return out;
}

inline std::unique_ptr<TCustomDecompressor> MakeDecompressor(int method, MemorySource& source) {
  return DecompressorClassForMethod(method)(&MemorySource::Read, &source, RealSystemApi().memory);
}

inline const char* MethodName(int method) {
  static const char* const names[] = {"stored", "zlib", "bzip2", "lzma"};
  return names[method];
}

// Small dictionaries keep the encoder's tables small in tests.
inline TCompressorOptions SmallOptions() {
  TCompressorOptions options;
  options.level = 6;
  options.dictionarySize = 1 << 16;
  return options;
}

}  // namespace codec_test

// Each decompressor on arbitrary compressed bytes. The first byte picks the
// method, whether the call filter decodes the output, and how the input and
// output are cut into pieces; the rest is the stream. The stream is decoded
// twice with a Reset between, and both runs must agree. Only
// ECompressDataError may come out.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "setup/data/call_optimizer.h"
#include "setup/data/compress.h"
#include "setup/foundation/real_system_api.h"

namespace {

struct Source {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t next = 0;
  uint32_t maxPiece = UINT32_MAX;

  static uint32_t Read(void* self, void* buffer, uint32_t count) {
    auto* s = static_cast<Source*>(self);
    size_t n = s->size - s->next;
    if (n > count) n = count;
    if (n > s->maxPiece) n = s->maxPiece;
    if (n) std::memcpy(buffer, s->data + s->next, n);
    s->next += n;
    return uint32_t(n);
  }
};

constexpr size_t kMaxOutput = 256 * 1024;

// The decompressors live across inputs, so reuse after Reset is fuzzed too.
Source source;
std::unique_ptr<TCustomDecompressor> decompressors[4];

std::vector<uint8_t> Decode(TCustomDecompressor& decompressor, bool filtered, uint32_t pieceSeed) {
  std::vector<uint8_t> out;
  TCallInstructionOptimizer filter(false);
  static uint8_t buffer[70000];
  try {
    while (out.size() < kMaxOutput) {
      pieceSeed = pieceSeed * 1103515245u + 12345;
      const uint32_t piece = 1 + (pieceSeed >> 8) % sizeof buffer;
      decompressor.DecompressInto(buffer, piece);
      if (filtered) filter.Process(buffer, piece);
      out.insert(out.end(), buffer, buffer + piece);
    }
  } catch (const ECompressDataError&) {
    out.push_back(0xEE);  // marks where the error came
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int method = data[0] & 3;
  const bool filtered = data[0] & 4;
  const uint32_t pieceSeed = data[0] >> 3;
  auto& decompressor = decompressors[method];
  if (!decompressor) decompressor = DecompressorClassForMethod(method)(&Source::Read, &source, RealSystemApi().memory);

  source = Source{data + 1, size - 1, 0, data[0] & 0x80 ? 1u + data[0] % 7 : UINT32_MAX};
  decompressor->Reset();
  const std::vector<uint8_t> first = Decode(*decompressor, filtered, pieceSeed);
  source.next = 0;
  decompressor->Reset();
  const std::vector<uint8_t> second = Decode(*decompressor, filtered, pieceSeed);
  if (first != second) std::abort();
  return 0;
}

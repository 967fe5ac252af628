// LZMA decompression of setup data blocks and file data. Each stream starts
// with a properties byte and the dictionary size; the decoder's state and
// dictionary share one working area that is kept while the size fits. The
// area and the input buffer come from the memory facet, as the LZMA sources
// take their allocator.
#include <cstring>
#include <new>
#include <string>

#include "setup/data/compress.h"
#include "setup/data/lzma_decoder.h"

namespace {

constexpr uint32_t kInputBufferSize = 65536;
constexpr uint32_t kMaxDictionarySize = 0x2000000;

[[noreturn]] void DataError(int code) {
  throw ECompressDataError("lzma: Compressed data is corrupted (" + std::to_string(code) + ")");
}

}  // namespace

struct TLZMADecompressor::State {
  TLZMADecompressor* owner;
  SystemMemory& memory;
  bool headerRead = false;
  bool inputEnded = false;
  int failure = 0;  // the code of a data error; the decoder is not touched again until Reset
  uint8_t* area = nullptr;
  size_t areaSize = 0;
  uint8_t* input;

  State(TLZMADecompressor* o, SystemMemory& m)
      : owner(o), memory(m), input(static_cast<uint8_t*>(m.Alloc(kInputBufferSize))) {
    if (!input) throw std::bad_alloc();
  }
  ~State() {
    memory.Free(area);
    memory.Free(input);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  static void Read(void* object, const uint8_t** buffer, size_t* size) {
    auto* self = static_cast<State*>(object);
    *buffer = self->input;
    *size = 0;
    if (self->inputEnded) return;
    *size = self->owner->ReadProc(self->input, kInputBufferSize);
    if (*size == 0) self->inputEnded = true;
  }

  void ReadHeader() {
    uint8_t properties;
    uint8_t sizeBytes[4];
    if (owner->ReadFully(&properties, 1) != 1) DataError(1);
    if (owner->ReadFully(sizeBytes, 4) != 4) DataError(2);
    const uint32_t dictionarySize =
        uint32_t(sizeBytes[0]) | uint32_t(sizeBytes[1]) << 8 | uint32_t(sizeBytes[2]) << 16 | uint32_t(sizeBytes[3]) << 24;
    if (dictionarySize > kMaxDictionarySize) DataError(7);
    if (properties > 224) DataError(3);
    const unsigned pb = properties / 45;
    const unsigned rest = properties % 45;
    const unsigned lp = rest / 9;
    const unsigned lc = rest % 9;

    const size_t stateSize = LzmaDecoderStateSize(lc, lp);
    const size_t dictionaryBytes = dictionarySize ? dictionarySize : 1;
    const size_t needed = stateSize + dictionaryBytes;
    if (needed != areaSize) {
      memory.Free(area);
      area = nullptr;
      areaSize = 0;
      area = static_cast<uint8_t*>(memory.Alloc(needed));
      if (!area) throw std::bad_alloc();
      areaSize = needed;
    }
    const int result = LzmaDecoderInit(area, stateSize, lc, lp, pb, area + stateSize, dictionarySize,
                                       TLzmaInCallback{&State::Read, this});
    if (result == kLzmaResultDataError) DataError(4);
    if (result != kLzmaResultOk)
      throw ECompressInternalError("lzma: LzmaDecoderInit failed (" + std::to_string(result) + ")");
    headerRead = true;
  }
};

TLZMADecompressor::TLZMADecompressor(TReadProc readProc, void* readData, SystemMemory& memory)
    : TCustomDecompressor(readProc, readData), state_(std::make_unique<State>(this, memory)) {}

TLZMADecompressor::~TLZMADecompressor() = default;

void TLZMADecompressor::DecompressInto(void* buffer, uint32_t count) {
  State& st = *state_;
  if (st.failure) DataError(st.failure);
  if (!st.headerRead) st.ReadHeader();
  size_t processed = 0;
  const int result = LzmaDecoderDecode(st.area, static_cast<uint8_t*>(buffer), count, &processed);
  if (result == kLzmaResultDataError) st.failure = 5;
  else if (result != kLzmaResultOk)
    throw ECompressInternalError("lzma: LzmaDecode failed (" + std::to_string(result) + ")");
  else if (processed != count) st.failure = 6;
  if (st.failure) DataError(st.failure);
}

void TLZMADecompressor::Reset() {
  state_->headerRead = false;
  state_->inputEnded = false;
  state_->failure = 0;
}

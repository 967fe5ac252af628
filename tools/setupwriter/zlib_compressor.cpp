// zlib (deflate) compression of file data, in the zlib format the
// decompressor inflates.
#include <zlib.h>

#include <cstring>
#include <new>
#include <string>

#include "tools/setupwriter/compressor.h"

namespace {

// Deflates file data through one fixed output buffer that lives as long as the compressor.
// DoCompress hands the buffer on only when it is full, so compressed bytes may wait there between
// calls. DoFinish then drains the rest and ends the stream.
constexpr uint32_t kOutputBufferSize = 65536;

// Z_BUF_ERROR only means that deflate could make no progress for now, so it does not count as a
// failure.
void Check(int result) {
  if (result == Z_MEM_ERROR) throw std::bad_alloc();
  if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
    throw ECompressInternalError("zlib: Compression failed. Code " + std::to_string(result));
}

}  // namespace

struct TZCompressor::State {
  z_stream stream;
  bool initialized = false;
  unsigned char output[kOutputBufferSize];
};

TZCompressor::TZCompressor(TWriteProc writeProc, void* writeData, const TCompressorOptions& options)
    : TCustomCompressor(writeProc, writeData), state_(std::make_unique<State>()) {
  // Zeroed allocator fields make zlib use its own default allocation functions.
  std::memset(&state_->stream, 0, sizeof state_->stream);
  // Clamps to zlib's compressing levels: 0 becomes 1 and 12 becomes 9.
  const int level = options.level < 1 ? 1 : options.level > 9 ? 9 : options.level;
  Check(deflateInit(&state_->stream, level));
  state_->initialized = true;
  state_->stream.next_out = state_->output;
  state_->stream.avail_out = kOutputBufferSize;
}

TZCompressor::~TZCompressor() {
  if (state_->initialized) deflateEnd(&state_->stream);
}

void TZCompressor::DoCompress(const uint8_t* buffer, uint32_t count) {
  z_stream& s = state_->stream;
  s.next_in = const_cast<Bytef*>(buffer);
  s.avail_in = count;
  while (s.avail_in != 0) {
    Check(deflate(&s, Z_NO_FLUSH));
    if (s.avail_out == 0) {
      WriteProc(state_->output, kOutputBufferSize);
      s.next_out = state_->output;
      s.avail_out = kOutputBufferSize;
    }
  }
}

void TZCompressor::DoFinish() {
  z_stream& s = state_->stream;
  s.next_in = nullptr;
  s.avail_in = 0;
  // Z_FINISH is repeated with an emptied buffer until zlib reports the end: 150000 remaining bytes
  // leave as 65536, 65536 and 18928.
  for (;;) {
    const int result = deflate(&s, Z_FINISH);
    Check(result);
    const uint32_t produced = kOutputBufferSize - s.avail_out;
    if (produced != 0) WriteProc(state_->output, produced);
    s.next_out = state_->output;
    s.avail_out = kOutputBufferSize;
    if (result == Z_STREAM_END) break;
  }
}

// bzip2 compression of file data.
#include <bzlib.h>

#include <cstring>
#include <new>
#include <string>

#include "tools/setupwriter/compressor.h"

namespace {

// Feeds file bytes to one bzip2 stream and passes the output to WriteProc through the 64 KB buffer
// in State. DoCompress hands over only full buffers, so a partly filled one carries over to the
// next call. DoFinish ends the stream and hands over what is left.
constexpr uint32_t kOutputBufferSize = 65536;

// Codes of zero and above pass through, because DoFinish needs to see BZ_STREAM_END.
int Check(int result) {
  if (result == BZ_MEM_ERROR) throw std::bad_alloc();
  if (result < 0) throw ECompressInternalError("bzlib: Compression failed. Code " + std::to_string(result));
  return result;
}

}  // namespace

struct TBZCompressor::State {
  bz_stream stream;
  bool initialized = false;
  char output[kOutputBufferSize];
};

TBZCompressor::TBZCompressor(TWriteProc writeProc, void* writeData, const TCompressorOptions& options)
    : TCustomCompressor(writeProc, writeData), state_(std::make_unique<State>()) {
  // Null allocator fields make libbz2 use malloc and free.
  std::memset(&state_->stream, 0, sizeof state_->stream);
  // Clamped to the range libbz2 accepts: 0 becomes 1 and 12 becomes 9.
  const int blockSize = options.level < 1 ? 1 : options.level > 9 ? 9 : options.level;
  Check(BZ2_bzCompressInit(&state_->stream, blockSize, 0, 0));
  state_->initialized = true;
  state_->stream.next_out = state_->output;
  state_->stream.avail_out = kOutputBufferSize;
}

TBZCompressor::~TBZCompressor() {
  if (state_->initialized) BZ2_bzCompressEnd(&state_->stream);
}

void TBZCompressor::DoCompress(const uint8_t* buffer, uint32_t count) {
  bz_stream& s = state_->stream;
  s.next_in = const_cast<char*>(reinterpret_cast<const char*>(buffer));
  s.avail_in = count;
  while (s.avail_in != 0) {
    Check(BZ2_bzCompress(&s, BZ_RUN));
    if (s.avail_out == 0) {
      WriteProc(state_->output, kOutputBufferSize);
      s.next_out = state_->output;
      s.avail_out = kOutputBufferSize;
    }
  }
}

void TBZCompressor::DoFinish() {
  bz_stream& s = state_->stream;
  s.next_in = nullptr;
  s.avail_in = 0;
  // One call ends the stream only if the rest fits the buffer: 150000 pending bytes leave as
  // 65536, 65536 and 18928.
  for (;;) {
    const int result = Check(BZ2_bzCompress(&s, BZ_FINISH));
    const uint32_t produced = kOutputBufferSize - s.avail_out;
    if (produced != 0) WriteProc(state_->output, produced);
    s.next_out = state_->output;
    s.avail_out = kOutputBufferSize;
    if (result == BZ_STREAM_END) break;
  }
}

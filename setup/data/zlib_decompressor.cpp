// zlib decompression of file data through the active zlib entry points.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "setup/data/compress.h"
#include "setup/data/decompressor_module.h"

namespace {

constexpr uint32_t kInputBufferSize = 65536;

voidpf ZAlloc(voidpf, uInt items, uInt size) {
  const uint64_t bytes = uint64_t(items) * size;
  if (bytes > SIZE_MAX) return nullptr;
  return std::malloc(size_t(bytes));
}

void ZFree(voidpf, voidpf address) { std::free(address); }

[[noreturn]] void DataError() { throw ECompressDataError("zlib: Compressed data is corrupted"); }

// Our streams never ask for a preset dictionary, so one that does (2) is as
// damaged as one that fails its checks (-3) or cannot go on (-5).
int Check(int result, bool inflating) {
  switch (result) {
    case Z_OK: return result;
    case Z_STREAM_END:
      if (inflating) return result;
      break;
    case Z_MEM_ERROR: throw std::bad_alloc();
    case Z_NEED_DICT:
    case Z_DATA_ERROR:
    case Z_BUF_ERROR:
      if (inflating) DataError();
      break;
  }
  throw ECompressInternalError("zlib: Internal error. Code " + std::to_string(result));
}

}  // namespace

struct TZDecompressor::State {
  const TZlibFunctions& functions;
  z_stream stream;
  bool initialized = false;
  bool reachedEnd = false;
  bool failed = false;  // after a data error the stream is not touched again until Reset
  unsigned char input[kInputBufferSize];
  explicit State(const TZlibFunctions& f) : functions(f) {}
};

TZDecompressor::TZDecompressor(TReadProc readProc, void* readData)
    : TZDecompressor(readProc, readData, ActiveZlibFunctions()) {}

TZDecompressor::TZDecompressor(TReadProc readProc, void* readData, const TZlibFunctions& functions)
    : TCustomDecompressor(readProc, readData), state_(std::make_unique<State>(functions)) {
  if (!functions.Complete()) throw ECompressInternalError("zlib: Decompression functions are not bound");
  z_stream& s = state_->stream;
  std::memset(&s, 0, sizeof s);
  s.zalloc = &ZAlloc;
  s.zfree = &ZFree;
  Check(functions.inflateInit_(&s, "1.2.1", int(sizeof(z_stream))), false);
  state_->initialized = true;
}

TZDecompressor::~TZDecompressor() {
  if (state_->initialized) state_->functions.inflateEnd(&state_->stream);
}

void TZDecompressor::DecompressInto(void* buffer, uint32_t count) {
  z_stream& s = state_->stream;
  s.next_out = static_cast<Bytef*>(buffer);
  s.avail_out = count;
  if (state_->failed) DataError();
  try {
    while (s.avail_out != 0) {
      if (state_->reachedEnd) DataError();
      if (s.avail_in == 0) {
        s.next_in = state_->input;
        s.avail_in = ReadProc(state_->input, kInputBufferSize);
      }
      if (Check(state_->functions.inflate(&s, Z_NO_FLUSH), true) == Z_STREAM_END) state_->reachedEnd = true;
    }
  } catch (const ECompressDataError&) {
    state_->failed = true;
    throw;
  }
}

bool TZDecompressor::ReadStreamEnd() {
  z_stream& s = state_->stream;
  if (state_->failed) DataError();
  // No room for output: inflate still walks through an end-of-block code, the
  // last block's padding and the Adler-32 check, and stops at the first byte
  // it would have to deliver. inflate wants an output pointer even so.
  Bytef unused;
  s.next_out = &unused;
  s.avail_out = 0;
  try {
    while (!state_->reachedEnd) {
      if (s.avail_in == 0) {
        s.next_in = state_->input;
        s.avail_in = ReadProc(state_->input, kInputBufferSize);
        // The check is still to come, so the stream is cut short.
        if (s.avail_in == 0) DataError();
      }
      const int result = state_->functions.inflate(&s, Z_NO_FLUSH);
      // No progress with input at hand: the next thing is a byte to deliver.
      if (result == Z_BUF_ERROR && s.avail_in != 0) return false;
      if (Check(result, true) == Z_STREAM_END) state_->reachedEnd = true;
    }
  } catch (const ECompressDataError&) {
    state_->failed = true;
    throw;
  }
  return true;
}

void TZDecompressor::Reset() {
  z_stream& s = state_->stream;
  s.next_in = nullptr;
  s.avail_in = 0;
  Check(state_->functions.inflateReset(&s), false);
  state_->reachedEnd = false;
  state_->failed = false;
}

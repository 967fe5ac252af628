// bzip2 decompression of file data through the active bzip2 entry points. The
// decoder's memory comes from one private arena that a reset rewinds, so
// resetting for every chunk allocates nothing new.
#include <cstring>
#include <new>
#include <string>

#include "setup/data/compress.h"
#include "setup/data/decompressor_module.h"
#include "setup/data/virtual_memory.h"

namespace {

constexpr uint32_t kInputBufferSize = 65536;
constexpr size_t kArenaSize = 0x600000;

// Allocation never throws: bzip2 is C and calls it from inside its own
// frames. A request past the arena is remembered and reported afterwards.
struct TArena {
  uint8_t* base = nullptr;
  size_t used = 0;
  bool overrun = false;

  static void* Alloc(void* opaque, int items, int size) {
    auto* arena = static_cast<TArena*>(opaque);
    if (items < 0 || size < 0) return nullptr;
    uint64_t bytes = uint64_t(items) * uint64_t(size);
    bytes = (bytes + 3) & ~uint64_t(3);
    if (bytes > kArenaSize - arena->used) {
      arena->overrun = true;
      return nullptr;
    }
    void* p = arena->base + arena->used;
    if (!CommitMemory(p, size_t(bytes))) return nullptr;
    arena->used += size_t(bytes);
    return p;
  }
  static void Free(void*, void*) {}
};

[[noreturn]] void DataError() { throw ECompressDataError("bzlib: Compressed data is corrupted"); }

}  // namespace

struct TBZDecompressor::State {
  const TBZip2Functions& functions;
  TArena arena;
  bz_stream stream;
  bool initialized = false;
  bool reachedEnd = false;
  bool failed = false;  // after a data error the stream is not touched again until Reset
  char input[kInputBufferSize];
  explicit State(const TBZip2Functions& f) : functions(f) {}

  int Check(int result, bool decompressing) {
    if (result == BZ_MEM_ERROR) {
      if (arena.overrun) throw ECompressInternalError("bzlib: Too much memory requested");
      throw std::bad_alloc();
    }
    if (result == BZ_OK || (decompressing && result == BZ_STREAM_END)) return result;
    if (decompressing && (result == BZ_DATA_ERROR || result == BZ_DATA_ERROR_MAGIC)) DataError();
    throw ECompressInternalError("bzlib: Internal error. Code " + std::to_string(result));
  }

  void Init() {
    std::memset(&stream, 0, sizeof stream);
    stream.bzalloc = &TArena::Alloc;
    stream.bzfree = &TArena::Free;
    stream.opaque = &arena;
    Check(functions.BZ2_bzDecompressInit(&stream, 0, 0), false);
    initialized = true;
  }
};

TBZDecompressor::TBZDecompressor(TReadProc readProc, void* readData)
    : TBZDecompressor(readProc, readData, ActiveBZip2Functions()) {}

TBZDecompressor::TBZDecompressor(TReadProc readProc, void* readData, const TBZip2Functions& functions)
    : TCustomDecompressor(readProc, readData), state_(std::make_unique<State>(functions)) {
  if (!functions.Complete()) throw ECompressInternalError("bzlib: Decompression functions are not bound");
  state_->arena.base = static_cast<uint8_t*>(ReserveAddressSpace(kArenaSize));
  if (!state_->arena.base) throw std::bad_alloc();
  try {
    state_->Init();
  } catch (...) {
    ReleaseAddressSpace(state_->arena.base, kArenaSize);
    throw;
  }
}

TBZDecompressor::~TBZDecompressor() {
  if (state_->initialized) state_->functions.BZ2_bzDecompressEnd(&state_->stream);
  ReleaseAddressSpace(state_->arena.base, kArenaSize);
}

void TBZDecompressor::DecompressInto(void* buffer, uint32_t count) {
  bz_stream& s = state_->stream;
  if (!state_->initialized) throw ECompressInternalError("bzlib: Decompressor is not initialized");
  s.next_out = static_cast<char*>(buffer);
  s.avail_out = count;
  if (state_->failed) DataError();
  try {
    while (s.avail_out != 0) {
      if (state_->reachedEnd) DataError();
      if (s.avail_in == 0) {
        s.next_in = state_->input;
        s.avail_in = ReadProc(state_->input, kInputBufferSize);
        if (s.avail_in == 0) DataError();
      }
      if (state_->Check(state_->functions.BZ2_bzDecompress(&s), true) == BZ_STREAM_END) state_->reachedEnd = true;
    }
  } catch (const ECompressDataError&) {
    state_->failed = true;
    throw;
  }
}

bool TBZDecompressor::ReadStreamEnd() {
  bz_stream& s = state_->stream;
  if (!state_->initialized) throw ECompressInternalError("bzlib: Decompressor is not initialized");
  if (state_->failed) DataError();
  // No room for output: bzip2 still checks the block just delivered, reads
  // the end-of-stream mark and compares the stream CRC, and stops at the
  // first byte of another block it would have to deliver.
  char unused;
  s.next_out = &unused;
  s.avail_out = 0;
  try {
    while (!state_->reachedEnd) {
      if (s.avail_in == 0) {
        s.next_in = state_->input;
        s.avail_in = ReadProc(state_->input, kInputBufferSize);
        if (s.avail_in == 0) DataError();  // the end mark is still to come
      }
      const unsigned int before = s.avail_in;
      if (state_->Check(state_->functions.BZ2_bzDecompress(&s), true) == BZ_STREAM_END) {
        state_->reachedEnd = true;
      } else if (s.avail_in == before) {
        return false;  // nothing taken: a decoded block waits to be delivered
      }
    }
  } catch (const ECompressDataError&) {
    state_->failed = true;
    throw;
  }
  return true;
}

void TBZDecompressor::Reset() {
  State& st = *state_;
  if (st.initialized) st.functions.BZ2_bzDecompressEnd(&st.stream);
  st.initialized = false;
  st.arena.used = 0;
  st.arena.overrun = false;
  st.reachedEnd = false;
  st.failed = false;
  st.Init();
}

// LZMA compression with the LZMA SDK encoder. The encoder pulls its input and
// pushes its output through callbacks, so it runs on a worker thread; the two
// threads hand buffers to each other and never run the callbacks' work at
// the same time, so WriteProc is only ever called on the caller's thread.
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "LzmaEnc.h"
#include "tools/setupwriter/compressor.h"

namespace {

constexpr uint32_t kMaxDictionarySize = 0x2000000;  // what the decompressor accepts

void* SdkAlloc(void*, size_t size) { return size ? std::malloc(size) : nullptr; }
void SdkFree(void*, void* address) { std::free(address); }
ISzAlloc sdkAlloc = {&SdkAlloc, &SdkFree};

[[noreturn]] void Failed(const char* what, SRes result) {
  if (result == SZ_ERROR_MEM) throw std::bad_alloc();
  throw ECompressInternalError(std::string("lzma: ") + what + " failed (" + std::to_string(result) + ")");
}

}  // namespace

struct TLZMACompressor::State {
  struct InStream {
    ISeqInStream vtable;
    State* state;
  };
  struct OutStream {
    ISeqOutStream vtable;
    State* state;
  };

  CLzmaEncHandle encoder = nullptr;
  InStream inStream{{&State::Read}, this};
  OutStream outStream{{&State::Write}, this};
  std::thread worker;
  std::mutex mutex;
  std::condition_variable changed;
  // Guarded by mutex: input handed to the worker, output handed back.
  const uint8_t* inNext = nullptr;
  size_t inLeft = 0;
  const uint8_t* outNext = nullptr;
  size_t outLeft = 0;
  bool finishing = false;  // no more input will come
  bool aborting = false;   // the caller gave up; the worker fails its callbacks
  bool done = false;       // the encoder has returned
  SRes result = SZ_OK;

  ~State() {
    Stop();
    if (encoder) LzmaEnc_Destroy(encoder, &sdkAlloc, &sdkAlloc);
  }

  void Stop() {
    if (!worker.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex);
      aborting = true;
    }
    changed.notify_all();
    worker.join();
  }

  static SRes Read(void* p, void* buffer, size_t* size) {
    State& st = *reinterpret_cast<InStream*>(p)->state;
    std::unique_lock<std::mutex> lock(st.mutex);
    st.changed.wait(lock, [&] { return st.inLeft != 0 || st.finishing || st.aborting; });
    if (st.aborting) return SZ_ERROR_READ;
    const size_t n = *size < st.inLeft ? *size : st.inLeft;
    if (n) std::memcpy(buffer, st.inNext, n);
    st.inNext += n;
    st.inLeft -= n;
    *size = n;
    if (st.inLeft == 0) st.changed.notify_all();
    return SZ_OK;
  }

  static size_t Write(void* p, const void* buffer, size_t size) {
    State& st = *reinterpret_cast<OutStream*>(p)->state;
    std::unique_lock<std::mutex> lock(st.mutex);
    if (st.aborting) return 0;
    st.outNext = static_cast<const uint8_t*>(buffer);
    st.outLeft = size;
    st.changed.notify_all();
    st.changed.wait(lock, [&] { return st.outLeft == 0 || st.aborting; });
    return st.aborting ? 0 : size;
  }

  void Run() {
    const SRes r = LzmaEnc_Encode(encoder, &outStream.vtable, &inStream.vtable, nullptr, &sdkAlloc, &sdkAlloc);
    std::lock_guard<std::mutex> lock(mutex);
    result = r;
    done = true;
    changed.notify_all();
  }

  // Passes the worker's output on until stop() holds or the worker is done.
  template <class Predicate>
  void Drain(std::unique_lock<std::mutex>& lock, TLZMACompressor& owner, Predicate stop) {
    for (;;) {
      changed.wait(lock, [&] { return outLeft != 0 || done || stop(); });
      if (outLeft == 0) return;
      const uint8_t* out = outNext;
      const size_t n = outLeft;
      lock.unlock();
      try {
        owner.WriteProc(out, uint32_t(n));
      } catch (...) {
        Stop();
        throw;
      }
      lock.lock();
      outLeft = 0;
      changed.notify_all();
    }
  }
};

TLZMACompressor::TLZMACompressor(TWriteProc writeProc, void* writeData, const TCompressorOptions& options)
    : TCustomCompressor(writeProc, writeData), state_(std::make_unique<State>()) {
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.level = options.level < 0 ? 0 : options.level > 9 ? 9 : options.level;
  props.dictSize = options.dictionarySize;
  props.lc = int(options.lc);
  props.lp = int(options.lp);
  props.pb = int(options.pb);
  props.writeEndMark = 0;
  props.numThreads = 1;
  if (options.expectedSize != 0 && options.expectedSize < 0xFFFFFFFFu) props.reduceSize = UInt32(options.expectedSize);
  LzmaEncProps_Normalize(&props);
  if (options.dictionarySize == 0 && props.dictSize > kMaxDictionarySize) props.dictSize = kMaxDictionarySize;
  if (props.dictSize > kMaxDictionarySize)
    throw ECompressInternalError("lzma: Dictionary size " + std::to_string(props.dictSize) + " is too large");

  state_->encoder = LzmaEnc_Create(&sdkAlloc);
  if (!state_->encoder) throw std::bad_alloc();
  SRes r = LzmaEnc_SetProps(state_->encoder, &props);
  if (r != SZ_OK) Failed("LzmaEnc_SetProps", r);
  Byte header[LZMA_PROPS_SIZE];
  SizeT headerSize = sizeof header;
  r = LzmaEnc_WriteProperties(state_->encoder, header, &headerSize);
  if (r != SZ_OK) Failed("LzmaEnc_WriteProperties", r);
  WriteProc(header, uint32_t(headerSize));
  state_->worker = std::thread([st = state_.get()] { st->Run(); });
}

TLZMACompressor::~TLZMACompressor() = default;

void TLZMACompressor::DoCompress(const uint8_t* buffer, uint32_t count) {
  State& st = *state_;
  std::unique_lock<std::mutex> lock(st.mutex);
  if (st.done) throw ECompressInternalError("lzma: Encoder stopped early");
  st.inNext = buffer;
  st.inLeft = count;
  st.changed.notify_all();
  st.Drain(lock, *this, [&] { return st.inLeft == 0; });
  if (st.inLeft != 0) {
    // The encoder ended without taking everything: only a failure does that.
    st.inLeft = 0;
    const SRes r = st.result;
    lock.unlock();
    st.worker.join();
    Failed("LzmaEnc_Encode", r == SZ_OK ? SZ_ERROR_FAIL : r);
  }
}

void TLZMACompressor::DoFinish() {
  State& st = *state_;
  std::unique_lock<std::mutex> lock(st.mutex);
  st.finishing = true;
  st.changed.notify_all();
  st.Drain(lock, *this, [] { return false; });
  const SRes r = st.result;
  lock.unlock();
  st.worker.join();
  if (r != SZ_OK) Failed("LzmaEnc_Encode", r);
}

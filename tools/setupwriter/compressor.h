// Compressors that produce what the setup data decompressors read: stored,
// zlib (deflate), bzip2 and LZMA, each pushing its output through a WriteProc.
#pragma once

#include <cstdint>
#include <memory>

#include "setup/data/call_optimizer.h"
#include "setup/data/compress.h"

// Takes count bytes of output; raises to stop the compressor.
using TWriteProc = void (*)(void* data, const void* buffer, uint32_t count);

struct TCompressorOptions {
  int level = 9;                     // zlib 1 to 9; bzip2 block size in 100 KB, 1 to 9; LZMA 0 to 9
  uint32_t dictionarySize = 1 << 20;  // LZMA; 0 takes the level's size, at most 32 MB
  unsigned lc = 3, lp = 0, pb = 2;    // LZMA literal context, literal position and position bits
  // LZMA: the bytes that will come, when known (0: not known); the dictionary
  // is made no larger than they need, which spares the decoder's memory too.
  uint64_t expectedSize = 0;
};

class TCustomCompressor {
 public:
  TCustomCompressor(TWriteProc writeProc, void* writeData) : writeProc_(writeProc), writeData_(writeData) {}
  virtual ~TCustomCompressor() = default;
  TCustomCompressor(const TCustomCompressor&) = delete;
  TCustomCompressor& operator=(const TCustomCompressor&) = delete;

  void Compress(const void* buffer, uint32_t count);
  // Runs the bytes through the file's call-instruction filter (encoding)
  // first; the caller's buffer is left as it was.
  void CompressFiltered(TCallInstructionOptimizer& filter, const void* buffer, uint32_t count);
  // Ends the stream; nothing may be compressed after it.
  void Finish();

 protected:
  virtual void DoCompress(const uint8_t* buffer, uint32_t count) = 0;
  virtual void DoFinish() = 0;
  void WriteProc(const void* buffer, uint32_t count) { writeProc_(writeData_, buffer, count); }

 private:
  TWriteProc writeProc_;
  void* writeData_;
  bool finished_ = false;
  std::unique_ptr<uint8_t[]> filterBuffer_;
};

class TStoredCompressor : public TCustomCompressor {
 public:
  TStoredCompressor(TWriteProc writeProc, void* writeData, const TCompressorOptions& = {})
      : TCustomCompressor(writeProc, writeData) {}

 protected:
  void DoCompress(const uint8_t* buffer, uint32_t count) override { WriteProc(buffer, count); }
  void DoFinish() override {}
};

class TZCompressor : public TCustomCompressor {
 public:
  TZCompressor(TWriteProc writeProc, void* writeData, const TCompressorOptions& options = {});
  ~TZCompressor() override;

 protected:
  void DoCompress(const uint8_t* buffer, uint32_t count) override;
  void DoFinish() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class TBZCompressor : public TCustomCompressor {
 public:
  TBZCompressor(TWriteProc writeProc, void* writeData, const TCompressorOptions& options = {});
  ~TBZCompressor() override;

 protected:
  void DoCompress(const uint8_t* buffer, uint32_t count) override;
  void DoFinish() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Writes the 5-byte stream header (properties byte, dictionary size) and the
// LZMA data without an end mark. The SDK's encoder pulls its input, so it
// runs on a worker thread that takes what Compress hands over.
class TLZMACompressor : public TCustomCompressor {
 public:
  TLZMACompressor(TWriteProc writeProc, void* writeData, const TCompressorOptions& options = {});
  ~TLZMACompressor() override;

 protected:
  void DoCompress(const uint8_t* buffer, uint32_t count) override;
  void DoFinish() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

using TCompressorClass = std::unique_ptr<TCustomCompressor> (*)(TWriteProc writeProc, void* writeData,
                                                                 const TCompressorOptions& options);

template <class T>
std::unique_ptr<TCustomCompressor> CreateCompressor(TWriteProc writeProc, void* writeData,
                                                    const TCompressorOptions& options) {
  return std::make_unique<T>(writeProc, writeData, options);
}

// The compressor for a setup header compression method (0 to 3).
TCompressorClass CompressorClassForMethod(int method);

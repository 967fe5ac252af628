// Decompressors for setup data blocks and file data: stored, zlib, bzip2 and
// LZMA, all pulling compressed bytes through a ReadProc, and the table that
// picks a class by the setup header's compression method.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "setup/foundation/errors.h"
#include "setup/foundation/system_memory.h"

class ECompressError : public ESetupError {
 public:
  using ESetupError::ESetupError;
};
// The compressed data is bad or ends early; callers turn it into a message.
class ECompressDataError : public ECompressError {
 public:
  using ECompressError::ECompressError;
};
// A decoder reported an impossible state or a memory limit; shown as it is.
class ECompressInternalError : public ECompressError {
 public:
  using ECompressError::ECompressError;
};

// Places at most count compressed bytes in buffer and returns how many; 0
// means no more input.
using TReadProc = uint32_t (*)(void* data, void* buffer, uint32_t count);

class TCustomDecompressor {
 public:
  TCustomDecompressor(TReadProc readProc, void* readData) : readProc_(readProc), readData_(readData) {}
  virtual ~TCustomDecompressor() = default;
  TCustomDecompressor(const TCustomDecompressor&) = delete;
  TCustomDecompressor& operator=(const TCustomDecompressor&) = delete;

  // Delivers exactly count bytes or raises.
  virtual void DecompressInto(void* buffer, uint32_t count) = 0;
  // The next DecompressInto starts a new stream.
  virtual void Reset() = 0;
  // Reads on to the end of the stream without delivering a byte, so that the
  // check a stream carries after its data is read too: true when the stream
  // ends here and the check holds, false when it has more bytes to deliver.
  // Raises ECompressDataError when the check fails or the input runs out
  // first. A stream without an end of its own always ends here.
  virtual bool ReadStreamEnd() { return true; }

 protected:
  uint32_t ReadProc(void* buffer, uint32_t count) { return readProc_(readData_, buffer, count); }
  // Calls ReadProc until count bytes have arrived or it returns 0.
  uint32_t ReadFully(void* buffer, uint32_t count);

 private:
  TReadProc readProc_;
  void* readData_;
};

class TStoredDecompressor : public TCustomDecompressor {
 public:
  using TCustomDecompressor::TCustomDecompressor;
  void DecompressInto(void* buffer, uint32_t count) override;
  void Reset() override {}
};

struct TZlibFunctions;
class TZDecompressor : public TCustomDecompressor {
 public:
  // Uses the active zlib entry points (see decompressor_module.h).
  TZDecompressor(TReadProc readProc, void* readData);
  TZDecompressor(TReadProc readProc, void* readData, const TZlibFunctions& functions);
  ~TZDecompressor() override;
  void DecompressInto(void* buffer, uint32_t count) override;
  void Reset() override;
  bool ReadStreamEnd() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

struct TBZip2Functions;
class TBZDecompressor : public TCustomDecompressor {
 public:
  TBZDecompressor(TReadProc readProc, void* readData);
  TBZDecompressor(TReadProc readProc, void* readData, const TBZip2Functions& functions);
  ~TBZDecompressor() override;
  void DecompressInto(void* buffer, uint32_t count) override;
  void Reset() override;
  bool ReadStreamEnd() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class TLZMADecompressor : public TCustomDecompressor {
 public:
  // The input buffer and the working area (the decoder's state and its
  // dictionary) come from memory; one it cannot have raises std::bad_alloc.
  TLZMADecompressor(TReadProc readProc, void* readData, SystemMemory& memory);
  ~TLZMADecompressor() override;
  void DecompressInto(void* buffer, uint32_t count) override;
  void Reset() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A class reference: creates a decompressor of one kind, whose own memory
// comes from the memory given.
using TDecompressorClass = std::unique_ptr<TCustomDecompressor> (*)(TReadProc readProc, void* readData,
                                                                    SystemMemory& memory);

template <class T>
std::unique_ptr<TCustomDecompressor> CreateDecompressor(TReadProc readProc, void* readData, SystemMemory& memory) {
  if constexpr (std::is_constructible_v<T, TReadProc, void*, SystemMemory&>) {
    return std::make_unique<T>(readProc, readData, memory);
  } else {
    return std::make_unique<T>(readProc, readData);
  }
}

// Compression methods as the setup header stores them.
inline constexpr int kCompressStored = 0;
inline constexpr int kCompressZlib = 1;
inline constexpr int kCompressBzip2 = 2;
inline constexpr int kCompressLzma = 3;

// Raises ECompressInternalError for a method outside 0 to 3.
TDecompressorClass DecompressorClassForMethod(int method);

// The compressor base, the filtered input path and the table of classes by
// compression method.
#include "tools/setupwriter/compressor.h"

#include <cstring>
#include <string>

namespace {
// Stands between callers and the concrete compressors: it refuses use after Finish, runs filtered
// input through a private copy, and maps a method number to the function that creates its
// compressor. Filtered data takes the same path as plain data, through Compress to DoCompress.
constexpr uint32_t kFilterBufferSize = 65536;
}

void TCustomCompressor::Compress(const void* buffer, uint32_t count) {
  if (finished_) throw ECompressInternalError("Compressor used after its stream was finished");
  // Implementations can rely on a count above zero.
  if (count != 0) DoCompress(static_cast<const uint8_t*>(buffer), count);
}

void TCustomCompressor::CompressFiltered(TCallInstructionOptimizer& filter, const void* buffer, uint32_t count) {
  if (!filterBuffer_) filterBuffer_ = std::make_unique<uint8_t[]>(kFilterBufferSize);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  // The same filter object sees the pieces in order, and the copy buffer is kept for later calls.
  while (count != 0) {
    const uint32_t n = count < kFilterBufferSize ? count : kFilterBufferSize;
    std::memcpy(filterBuffer_.get(), bytes, n);
    filter.Process(filterBuffer_.get(), n);
    Compress(filterBuffer_.get(), n);
    bytes += n;
    count -= n;
  }
}

void TCustomCompressor::Finish() {
  if (finished_) throw ECompressInternalError("Compressor used after its stream was finished");
  // Set before DoFinish, so a finish that throws cannot be repeated.
  finished_ = true;
  DoFinish();
}

TCompressorClass CompressorClassForMethod(int method) {
  switch (method) {
    case kCompressStored: return &CreateCompressor<TStoredCompressor>;
    case kCompressZlib: return &CreateCompressor<TZCompressor>;
    case kCompressBzip2: return &CreateCompressor<TBZCompressor>;
    case kCompressLzma: return &CreateCompressor<TLZMACompressor>;
  }
  throw ECompressInternalError("Unknown compression method (" + std::to_string(method) + ")");
}

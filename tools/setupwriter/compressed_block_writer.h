// Writer of one setup data block, the counterpart of TCompressedBlockReader:
// the payload goes through the compressor (or is stored as is) and out in
// CRC-checked chunks of 4096 bytes; the header is filled in by Finish.
#pragma once

#include <cstdint>
#include <memory>

#include "setup/foundation/file_class.h"
#include "tools/setupwriter/compressor.h"

class TCompressedBlockWriter {
 public:
  // Starts the block at the file's position. Without a compressor class the
  // payload is stored and the compressed flag is 0.
  TCompressedBlockWriter(TFile& file, TCompressorClass compressorClass, const TCompressorOptions& options = {});
  // A block that was not finished keeps its zeroed header, which no reader
  // accepts.
  ~TCompressedBlockWriter();
  TCompressedBlockWriter(const TCompressedBlockWriter&) = delete;
  TCompressedBlockWriter& operator=(const TCompressedBlockWriter&) = delete;

  void Write(const void* buffer, uint32_t count);
  // Ends the payload, writes the header and leaves the file at the block's
  // end.
  void Finish();

 private:
  static void WriteProc(void* data, const void* buffer, uint32_t count);
  void AppendStored(const uint8_t* buffer, uint32_t count);
  void FlushChunk();

  TFile& file_;
  uint64_t start_;
  uint64_t storedSize_ = 0;
  std::unique_ptr<TCustomCompressor> compressor_;
  bool finished_ = false;
  uint32_t chunkUsed_ = 0;
  uint8_t chunk_[4096];
};

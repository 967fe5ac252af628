// Reader of one setup data block: a 9-byte header (CRC-32 of the next five
// bytes, stored size, compressed flag), then the stored bytes as chunks of at
// most 4096 bytes, each after the CRC-32 of its own bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "setup/data/compress.h"
#include "setup/foundation/file_class.h"

class TCompressedBlockReader {
 public:
  // Reads and checks the header at the file's position; every fault raises
  // ECompressDataError. The decompressor's memory comes from memory.
  TCompressedBlockReader(TFile& file, TDecompressorClass decompressorClass, SystemMemory& memory);
  // Leaves the file at the block's end, ready for the next block.
  ~TCompressedBlockReader();
  TCompressedBlockReader(const TCompressedBlockReader&) = delete;
  TCompressedBlockReader& operator=(const TCompressedBlockReader&) = delete;

  // Exactly count bytes of the payload, decompressed when it is compressed.
  void Read(void* buffer, uint32_t count);

 private:
  static uint32_t ReadProc(void* data, void* buffer, uint32_t count);
  uint32_t ReadChunkBytes(void* buffer, uint32_t count);
  void LoadChunk();

  TFile& file_;
  std::unique_ptr<TCustomDecompressor> decompressor_;
  uint32_t inBytesLeft_ = 0;  // stored bytes not yet read from the file
  uint32_t inBufferNext_ = 0;
  uint32_t inBufferAvail_ = 0;
  uint8_t inBuffer_[4096];
};

// Writer of the file data's chunks: each chunk one compressed (or stored) and
// optionally encrypted stream holding one or more files back to back, written
// into slices, with the file location entries the extractor reads back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "setup/data/arcfour.h"
#include "setup/data/extract.h"
#include "setup/data/setup_struct.h"
#include "tools/setupwriter/compressor.h"
#include "tools/setupwriter/slice_writer.h"

struct TFileDataOptions {
  int CompressMethod = kCompressLzma;  // the setup header's method, used by compressed chunks
  TCompressorOptions Compressor;
  std::u16string Password;  // the key of encrypted chunks
};

// Hands out the next bytes of a file, at most count; 0 at its end.
using TFileDataReader = std::function<uint32_t(void* buffer, uint32_t count)>;

class TChunkWriter {
 public:
  TChunkWriter(TSliceWriter& slices, TFileDataOptions options);
  ~TChunkWriter();
  TChunkWriter(const TChunkWriter&) = delete;
  TChunkWriter& operator=(const TChunkWriter&) = delete;

  // Starts a chunk; the files added until EndChunk share it. The chunk's
  // identifier and salt always stay in one slice. An encrypted chunk's salt
  // is random unless given; expectedSize, the bytes of the files to come
  // when known, lets the compressor size its dictionary.
  void BeginChunk(bool compressed, bool encrypted);
  void BeginChunk(bool compressed, bool encrypted, const TChunkSalt& salt, uint64_t expectedSize = 0);
  // Streams a file into the open chunk. From `entry` come TimeStamp, the
  // version fields and the flags VersionInfoValid, TimeStampInUTC and
  // CallInstructionOptimized (the data then goes through the call filter);
  // the writer fills in the rest, the chunk's fields at EndChunk. Returns the
  // index of the file's entry in Locations().
  size_t AddFile(const TFileDataReader& read, const TSetupFileLocationEntry& entry = {});
  size_t AddFile(const std::string& path, const TSetupFileLocationEntry& entry = {});
  void EndChunk();

  const std::vector<TSetupFileLocationEntry>& Locations() const { return locations_; }

 private:
  static void WriteProc(void* data, const void* buffer, uint32_t count);

  TSliceWriter& slices_;
  TFileDataOptions options_;
  std::vector<TSetupFileLocationEntry> locations_;
  std::unique_ptr<TCustomCompressor> compressor_;
  size_t chunkFirstEntry_ = 0;
  uint32_t chunkFirstSlice_ = 0;
  uint32_t chunkStartOffset_ = 0;
  uint64_t chunkStoredSize_ = 0;
  uint64_t chunkDataSize_ = 0;  // bytes of file data so far, before compression
  bool chunkCompressed_ = false;
  bool chunkEncrypted_ = false;
  TArcFourContext cryptContext_{};
  std::unique_ptr<uint8_t[]> buffer_;
};

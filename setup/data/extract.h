// The file extractor: finds the slice that holds a file's chunk (asking for
// another disk when it is missing), positions the chunk's decompressor on the
// file's data and writes the file while checking its MD5 sum.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "setup/data/arcfour.h"
#include "setup/data/call_optimizer.h"
#include "setup/data/compress.h"
#include "setup/data/setup_struct.h"
#include "setup/foundation/file_class.h"

// The 8 bytes that open a slice file, followed by its 32-bit total size.
inline constexpr char kSliceIdentifier[] = "idska32\x1a";
inline constexpr uint32_t kSliceHeaderSize = 12;
// The 4 bytes that open a chunk, followed by the 8-byte salt when encrypted.
inline constexpr char kChunkIdentifier[] = "zlb\x1a";
inline constexpr uint32_t kChunkIdentifierSize = 4;
inline constexpr uint32_t kChunkSaltSize = 8;
// Key stream bytes dropped after the key is set.
inline constexpr uint32_t kArcFourDropBytes = 1000;

using TChunkSalt = std::array<uint8_t, kChunkSaltSize>;

// MD5 of the salt followed by the password bytes (PasswordBytes).
TMD5Digest FileDataChunkKey(const TChunkSalt& salt, std::u16string_view password);

// "B-D.bin" for one slice per disk, else "B-DL.bin" with L = 'a' + index mod
// slicesPerDisk; D = index div slicesPerDisk + 1.
std::string SliceFileName(const std::string& baseName, uint32_t sliceIndex, int32_t slicesPerDisk);
// The setup program's file name without folder and extension.
std::string SliceBaseName(const std::string& setupProgramPath);

// Asks for the disk that holds fileName; the folder chosen, or nullopt when the
// user cancels (setup is then aborted).
using TNewDiskPrompt =
    std::function<std::optional<std::string>(int disk, const std::string& fileName, const std::string& suggestedDir)>;

// Called with the bytes just written, or 0 while data is only skipped.
using TExtractProgress = std::function<void(uint32_t bytes)>;

struct TFileExtractorSettings {
  int CompressMethod = kCompressStored;  // the setup header's
  std::string SetupProgramPath;
  std::string SourceDir;        // without trailing separator
  uint64_t FileDataOffset = 0;  // not 0: the only slice is the setup program, without slice header
  int32_t SlicesPerDisk = 1;
  TNewDiskPrompt NewDiskPrompt;  // empty: a missing slice aborts setup
  // The setup's file locations, from which the extractor knows where each
  // chunk's files end, so that a stream going on past them is found damaged.
  // Without them a stream's end is checked only once its input has run out.
  std::vector<TSetupFileLocationEntry> FileLocations;
};

// The folder the user last chose in the disk dialog; empty at start, kept for
// the whole run.
std::string& LastDiskFolder();

class TFileExtractor {
 public:
  // The slices are found and read through files, the decompressors' memory
  // comes from memory; both must outlive the extractor.
  TFileExtractor(TFileExtractorSettings settings, SystemFiles& files, SystemMemory& memory);
  ~TFileExtractor();
  TFileExtractor(const TFileExtractor&) = delete;
  TFileExtractor& operator=(const TFileExtractor&) = delete;

  void SetCryptKey(std::u16string password) { cryptKey_ = std::move(password); }
  const std::u16string& CryptKey() const { return cryptKey_; }

  // Makes the next read return the location's first byte. Only skips forward
  // inside the open chunk; anything else reopens the chunk.
  void SeekTo(const TSetupFileLocationEntry& location, const TExtractProgress& progress);
  // Writes the location's FileSize bytes to the destination (sized first), after
  // SeekTo for the same location. With verify, an MD5 mismatch raises 158.
  void DecompressFile(const TSetupFileLocationEntry& location, TFile& destination, bool verify,
                      const TExtractProgress& progress);

  // Where the slice finder looks, for the disk dialog and the tests.
  std::string FindSliceFile(uint32_t sliceIndex);

 private:
  static uint32_t ReadProc(void* data, void* buffer, uint32_t count);
  uint32_t ReadStoredBytes(uint8_t* buffer, uint32_t count);
  void OpenSlice(uint32_t sliceIndex);
  void OpenChunk(const TSetupFileLocationEntry& location);
  void StartDecryption();
  void DecompressBytes(void* buffer, uint32_t count);
  void CheckStreamEnd();

  TFileExtractorSettings settings_;
  SystemFiles& files_;
  std::unique_ptr<TCustomDecompressor> decompressors_[2];
  std::unique_ptr<TFile> sourceFile_;
  int64_t openSlice_ = -1;
  int64_t chunkFirstSlice_ = -1;
  uint32_t chunkLastSlice_ = 0;
  uint32_t chunkStartOffset_ = 0;
  uint64_t chunkBytesLeft_ = 0;
  uint64_t chunkDecompressedBytesRead_ = 0;
  // Where the files of each chunk end in its decompressed stream, by first
  // slice and start offset; the open chunk's, or UINT64_MAX when unknown.
  std::unordered_map<uint64_t, uint64_t> chunkEnds_;
  uint64_t chunkEnd_ = UINT64_MAX;
  bool lastReadFailed_ = false;
  int chunkDecompressor_ = 0;
  bool chunkEncrypted_ = false;
  TArcFourContext cryptContext_{};
  std::unique_ptr<uint8_t[]> buffer_;  // one 64 KB piece of decompressed data
  std::u16string cryptKey_;
};

// The run's single extractor, created at the first call from the settings the
// function gives; FreeFileExtractor ends it at the end of setup.
TFileExtractor& FileExtractor(const std::function<TFileExtractorSettings()>& settings, SystemFiles& files,
                              SystemMemory& memory);
void FreeFileExtractor();

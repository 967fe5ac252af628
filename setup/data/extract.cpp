// The file extractor: slices, chunks, decryption, skipping forward inside a
// chunk, and writing a file with its MD5 check.
#include "setup/data/extract.h"

#include <algorithm>
#include <cstring>

#include "setup/data/setup_password.h"
#include "setup/foundation/byte_order.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/md5.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"

namespace {

// Both the size of buffer_ and the cap on each decompression step; the skipping and writing loops
// rely on the two being equal.
constexpr uint32_t kPieceSize = 65536;

[[noreturn]] void SourceIsCorrupted() { RaiseMessage(Msg::SourceIsCorrupted); }

bool IsCompressed(const TSetupFileLocationEntry& location) {
  return location.Flags.Has(TSetupFileLocationFlag::ChunkCompressed);
}
bool IsEncrypted(const TSetupFileLocationEntry& location) {
  return location.Flags.Has(TSetupFileLocationFlag::ChunkEncrypted);
}

std::unique_ptr<TFileExtractor> theExtractor;

// The first slice fills the upper 32 bits and the offset the lower, so two different chunks cannot
// share a key: slice 1 with offset 16 gives 0x100000010. The widening has to come before the
// shift, since shifting a 32-bit value by 32 is undefined.
uint64_t ChunkKey(uint32_t firstSlice, uint32_t startOffset) { return uint64_t(firstSlice) << 32 | startOffset; }

}  // namespace

TMD5Digest FileDataChunkKey(const TChunkSalt& salt, std::u16string_view password) {
  TMD5Context md5;
  md5.Update(salt.data(), salt.size());
  md5.Update(PasswordBytes(password));
  return md5.Final();
}

std::string SliceFileName(const std::string& baseName, uint32_t sliceIndex, int32_t slicesPerDisk) {
  // Zero and negative counts are taken as 1, which keeps the division below valid. With 3 slices
  // per disk, index 4 is on disk 4 / 3 + 1 = 2 with letter 'a' + 1, giving "B-2b.bin".
  const uint32_t perDisk = slicesPerDisk > 1 ? uint32_t(slicesPerDisk) : 1;
  std::string name = baseName + "-" + std::to_string(sliceIndex / perDisk + 1);
  // Letters beyond 'z' are what the format's arithmetic gives; the writer
  // never makes more than 26 slices per disk.
  if (perDisk > 1) name += char('a' + sliceIndex % perDisk);
  return name + ".bin";
}

std::string SliceBaseName(const std::string& setupProgramPath) {
  const TLeadBytes& leadBytes = SystemLeadBytes();
  return PathChangeExt(PathExtractName(setupProgramPath, leadBytes), "", leadBytes);
}

std::string& LastDiskFolder() {
  // Static and handed out by reference, so a folder stored by FindSliceFile outlives the extractor
  // that stored it.
  static std::string folder;
  return folder;
}

TFileExtractor::TFileExtractor(TFileExtractorSettings settings, SystemFiles& files, SystemMemory& memory)
    : settings_(std::move(settings)), files_(files) {
  // Index 0 serves stored chunks and index 1 those flagged ChunkCompressed. Both keep this
  // object's address for their reads, so the extractor must not move in memory.
  decompressors_[0] = std::make_unique<TStoredDecompressor>(&ReadProc, this);
  decompressors_[1] = DecompressorClassForMethod(settings_.CompressMethod)(&ReadProc, this, memory);
  buffer_ = std::make_unique<uint8_t[]>(kPieceSize);
  for (const TSetupFileLocationEntry& location : settings_.FileLocations) {
    // A size that overflows cannot be right; such a file fails on its own.
    if (location.FileSize > UINT64_MAX - location.ChunkSuboffset) continue;
    // A new key starts at 0 and max keeps the furthest end, whatever the order of the entries.
    // Files at suboffsets 0 and 100 with sizes 100 and 50 give an end of 150.
    uint64_t& end = chunkEnds_[ChunkKey(location.FirstSlice, location.StartOffset)];
    end = std::max(end, location.ChunkSuboffset + location.FileSize);
  }
  settings_.FileLocations = {};
}

TFileExtractor::~TFileExtractor() = default;

std::string TFileExtractor::FindSliceFile(uint32_t sliceIndex) {
  const uint32_t perDisk = settings_.SlicesPerDisk > 1 ? uint32_t(settings_.SlicesPerDisk) : 1;
  const int disk = int(sliceIndex / perDisk + 1);
  const std::string name =
      SliceFileName(SliceBaseName(settings_.SetupProgramPath), sliceIndex, settings_.SlicesPerDisk);
  const std::string sep(1, PathSeparator());
  const std::string diskFolder = ".." + sep + "DISK" + std::to_string(disk) + sep;
  std::string& lastDiskFolder = LastDiskFolder();

  std::string candidate;
  // Leaves the path it tried in candidate, so a successful test can return it directly. A
  // directory with the slice's name does not count.
  auto exists = [&](std::string path) {
    candidate = std::move(path);
    const uint32_t attributes = files_.GetAttributes(false, candidate);
    return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) == 0;
  };
  // The exact folders come first, the last chosen one before the source folder, and only then the
  // DISK folders beside them. For disk 2 and a source folder ending in DISK1, the last attempt
  // looks in ..\DISK2 from there.
  if (!lastDiskFolder.empty() && exists(AddPathSeparator(lastDiskFolder) + name)) return candidate;
  if (exists(AddPathSeparator(settings_.SourceDir) + name)) return candidate;
  if (!lastDiskFolder.empty() && exists(files_.ExpandName(AddPathSeparator(lastDiskFolder) + diskFolder + name))) {
    return candidate;
  }
  if (exists(files_.ExpandName(AddPathSeparator(settings_.SourceDir) + diskFolder + name))) return candidate;

  LogLineFmt("Asking user for new disk containing \"%s\".", name.c_str());
  std::optional<std::string> chosen;
  if (settings_.NewDiskPrompt) chosen = settings_.NewDiskPrompt(disk, name, settings_.SourceDir);
  if (!chosen) throw EAbort();
  // Remembered so that the next slice is looked for here before the user is asked again.
  lastDiskFolder = *chosen;
  return AddPathSeparator(lastDiskFolder) + name;
}

void TFileExtractor::OpenSlice(uint32_t sliceIndex) {
  // An open slice keeps its read position; OpenChunk does its own seek afterwards.
  if (openSlice_ == int64_t(sliceIndex)) return;
  // The old slice is given up before the new one is tried. If anything below raises, sourceFile_
  // stays null and openSlice_ stays -1, which ReadStoredBytes and the next OpenSlice depend on.
  sourceFile_.reset();
  openSlice_ = -1;
  std::string fileName;
  if (settings_.FileDataOffset != 0) {
    // The setup program is the one and only slice.
    if (sliceIndex != 0) SourceIsCorrupted();
    fileName = settings_.SetupProgramPath;
  } else {
    fileName = FindSliceFile(sliceIndex);
  }
  auto file = std::make_unique<TFile>(files_, fileName, FileCreateDisposition::OpenExisting, FileAccess::Read,
                                      FileSharing::Read);
  if (settings_.FileDataOffset == 0) {
    uint8_t header[kSliceHeaderSize];
    if (ReadUpTo(*file, header, sizeof header) != sizeof header) SourceIsCorrupted();
    if (std::memcmp(header, kSliceIdentifier, 8) != 0) SourceIsCorrupted();
    // The recorded size must equal the whole file's, header included, so a truncated slice is
    // caught here. The file is now at offset 12, where a chunk continued from the previous slice
    // goes on.
    if (ReadLe32(header + 8) != file->Size()) SourceIsCorrupted();
  }
  sourceFile_ = std::move(file);
  openSlice_ = sliceIndex;
}

void TFileExtractor::StartDecryption() {
  TChunkSalt salt;
  // Read straight from the file, so the salt is neither decrypted nor counted in chunkBytesLeft_.
  if (ReadUpTo(*sourceFile_, salt.data(), kChunkSaltSize) != kChunkSaltSize) SourceIsCorrupted();
  const TMD5Digest key = FileDataChunkKey(salt, cryptKey_);
  const TArcFourFunctions& arcFour = ActiveArcFourFunctions();
  arcFour.ArcFourInit(&cryptContext_, key.data(), uint32_t(key.size()));
  // From here the context runs on through the whole chunk, across slices too, and must advance by
  // exactly the number of stored bytes read.
  arcFour.ArcFourCrypt(&cryptContext_, nullptr, nullptr, kArcFourDropBytes);
}

void TFileExtractor::OpenChunk(const TSetupFileLocationEntry& location) {
  // No location has first slice -1, so if a step below raises, the next SeekTo finds no matching
  // chunk and opens it afresh. The real values are set only once the identifier and salt have been
  // read.
  chunkFirstSlice_ = -1;
  chunkBytesLeft_ = 0;
  const int decompressor = IsCompressed(location) ? 1 : 0;
  decompressors_[decompressor]->Reset();
  lastReadFailed_ = false;
  OpenSlice(location.FirstSlice);
  sourceFile_->Seek(settings_.FileDataOffset + location.StartOffset);
  uint8_t identifier[kChunkIdentifierSize];
  if (ReadUpTo(*sourceFile_, identifier, sizeof identifier) != sizeof identifier ||
      std::memcmp(identifier, kChunkIdentifier, sizeof identifier) != 0) {
    SourceIsCorrupted();
  }
  if (IsEncrypted(location)) StartDecryption();
  chunkFirstSlice_ = location.FirstSlice;
  chunkLastSlice_ = location.LastSlice;
  chunkStartOffset_ = location.StartOffset;
  chunkBytesLeft_ = location.ChunkCompressedSize;
  chunkDecompressedBytesRead_ = 0;
  const auto end = chunkEnds_.find(ChunkKey(location.FirstSlice, location.StartOffset));
  // With UINT64_MAX the end is in effect never reached, which leaves CheckStreamEnd to act only
  // when the stored bytes have run out.
  chunkEnd_ = end == chunkEnds_.end() ? UINT64_MAX : end->second;
  chunkDecompressor_ = decompressor;
  chunkEncrypted_ = IsEncrypted(location);
}

uint32_t TFileExtractor::ReadProc(void* data, void* buffer, uint32_t count) {
  return static_cast<TFileExtractor*>(data)->ReadStoredBytes(static_cast<uint8_t*>(buffer), count);
}

uint32_t TFileExtractor::ReadStoredBytes(uint8_t* buffer, uint32_t count) {
  // At the chunk's end this makes count 0, which decompressors take as the end of input, and it
  // keeps them from reading into the next chunk.
  if (count > chunkBytesLeft_) count = uint32_t(chunkBytesLeft_);
  uint32_t done = 0;
  while (done < count) {
    if (!sourceFile_) SourceIsCorrupted();  // the next slice could not be opened before
    const uint32_t got = sourceFile_->Read(buffer + done, count - done);
    if (got == 0) {
      // The chunk goes on in the next slice, right after its header.
      if (openSlice_ >= int64_t(chunkLastSlice_)) SourceIsCorrupted();
      // Failure here leaves no slice open, and a further read then stops at the check above.
      OpenSlice(uint32_t(openSlice_ + 1));
      continue;
    }
    chunkBytesLeft_ -= got;
    // Decrypts in place just the bytes that arrived, in file order, since the key stream position
    // has to match them even when a read is cut short by a slice's end.
    if (chunkEncrypted_) ActiveArcFourFunctions().ArcFourCrypt(&cryptContext_, buffer + done, buffer + done, got);
    done += got;
  }
  return count;
}

void TFileExtractor::DecompressBytes(void* buffer, uint32_t count) {
  try {
    decompressors_[chunkDecompressor_]->DecompressInto(buffer, count);
  } catch (...) {
    // After a failure the stream's position is unknown, whatever was raised. The flag makes SeekTo
    // reopen the chunk and DecompressFile refuse to go on; the counter below moves only for
    // complete pieces.
    lastReadFailed_ = true;
    throw;
  }
  chunkDecompressedBytesRead_ += count;
}

// zlib's Adler-32 and bzip2's stream CRC follow the last file's bytes, so
// the file that ends a chunk reads them too: else a damaged end goes
// unnoticed for a file that is not verified. A stream that has used up the
// chunk's stored bytes is read to its end as well, wherever the chunk's
// files end; it may still deliver bytes then, for a file after this one.
void TFileExtractor::CheckStreamEnd() {
  const bool endsChunk = chunkDecompressedBytesRead_ == chunkEnd_;
  if (!endsChunk && chunkBytesLeft_ != 0) return;
  bool ended = false;
  try {
    ended = decompressors_[chunkDecompressor_]->ReadStreamEnd();
  } catch (const ECompressDataError&) {
    lastReadFailed_ = true;
    SourceIsCorrupted();
  } catch (...) {
    lastReadFailed_ = true;
    throw;
  }
  // Bytes left over after the last known file mean damage. When only the input has run out, they
  // may belong to a later file and are accepted.
  if (!ended && endsChunk) {
    lastReadFailed_ = true;
    SourceIsCorrupted();
  }
}

void TFileExtractor::SeekTo(const TSetupFileLocationEntry& location, const TExtractProgress& progress) {
  if (IsEncrypted(location) && cryptKey_.empty()) {
    RaiseMessage(Msg::ErrorInternal, {"Cannot read an encrypted file before the key has been set"});
  }
  // A stored chunk holds its files as they are: a file that reaches past the
  // chunk's end cannot be right, and is not worth sizing a destination for.
  if (!IsCompressed(location) && (location.ChunkSuboffset > location.ChunkCompressedSize ||
                                  location.FileSize > location.ChunkCompressedSize - location.ChunkSuboffset)) {
    SourceIsCorrupted();
  }
  const bool sameChunk =
      chunkFirstSlice_ == int64_t(location.FirstSlice) && chunkStartOffset_ == location.StartOffset &&
      chunkDecompressor_ == (IsCompressed(location) ? 1 : 0) && chunkEncrypted_ == IsEncrypted(location);
  // With 300 bytes read, a file at 500 is reached by skipping 200, while one at 100 needs the
  // chunk reopened and read from 0.
  if (!sameChunk || location.ChunkSuboffset < chunkDecompressedBytesRead_ || lastReadFailed_) OpenChunk(location);
  try {
    while (chunkDecompressedBytesRead_ < location.ChunkSuboffset) {
      const uint32_t n =
          uint32_t(std::min<uint64_t>(kPieceSize, location.ChunkSuboffset - chunkDecompressedBytesRead_));
      // Skipped data is decompressed into the shared buffer and dropped, because the stream can
      // only be followed from its start.
      DecompressBytes(buffer_.get(), n);
      if (progress) progress(0);
    }
  } catch (const ECompressDataError&) {
    SourceIsCorrupted();
  }
}

void TFileExtractor::DecompressFile(const TSetupFileLocationEntry& location, TFile& destination, bool verify,
                                    const TExtractProgress& progress) {
  // Reading on from anywhere else would write another file's bytes.
  if (chunkFirstSlice_ != int64_t(location.FirstSlice) || chunkStartOffset_ != location.StartOffset ||
      chunkDecompressedBytesRead_ != location.ChunkSuboffset || lastReadFailed_) {
    RaiseMessage(Msg::ErrorInternal, {"DecompressFile: the extractor is not at the file's data"});
  }
  // Sizing the file first brings out a lack of space before any data is decompressed, and Truncate
  // cuts off whatever an existing file held beyond the new size.
  destination.Seek(location.FileSize);
  destination.Truncate();
  destination.Seek(0);

  TMD5Context md5;
  std::optional<TCallInstructionOptimizer> filter;
  // A new filter for each file, as its operand arithmetic counts positions from the file's first
  // byte; false selects the direction that makes operands relative again.
  if (location.Flags.Has(TSetupFileLocationFlag::CallInstructionOptimized)) filter.emplace(false);

  uint64_t remaining = location.FileSize;
  while (remaining > 0) {
    const uint32_t n = uint32_t(std::min<uint64_t>(kPieceSize, remaining));
    try {
      DecompressBytes(buffer_.get(), n);
    } catch (const ECompressDataError&) {
      SourceIsCorrupted();
    }
    // The filter must run before the hash, so that the MD5 covers the bytes as they are written.
    // It carries an operand split between two pieces over to the next call.
    if (filter) filter->Process(buffer_.get(), n);
    md5.Update(buffer_.get(), n);
    destination.WriteBuffer(buffer_.get(), n);
    remaining -= n;
    if (progress) progress(n);
  }
  // Runs for unverified and empty files as well, and before the MD5 comparison.
  CheckStreamEnd();
  if (verify && md5.Final() != location.MD5) SourceIsCorrupted();
}

TFileExtractor& FileExtractor(const std::function<TFileExtractorSettings()>& settings, SystemFiles& files,
                              SystemMemory& memory) {
  // The settings function is called only when no extractor exists; until FreeFileExtractor, later
  // calls ignore all three arguments.
  if (!theExtractor) theExtractor = std::make_unique<TFileExtractor>(settings(), files, memory);
  return *theExtractor;
}

// References obtained from FileExtractor end here, and a later call there builds a new extractor
// without the crypt key.
void FreeFileExtractor() { theExtractor.reset(); }

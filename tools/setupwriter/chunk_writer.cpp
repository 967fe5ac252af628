// Chunks of the file data: identifier, salt, the compressed and encrypted
// stream, and the location entries of the files in it.
#include "tools/setupwriter/chunk_writer.h"

#include <cstring>
#include <random>
#include <stdexcept>

#include "setup/data/call_optimizer.h"
#include "setup/data/extract.h"
#include "setup/foundation/md5.h"
#include "setup/foundation/real_system_api.h"

namespace {
// Builds chunks by sending file bytes through a compressor whose output returns through the static
// WriteProc, is encrypted there if the chunk asks for it, and goes into the slices. A non-null
// compressor_ marks the chunk as open, so the order is BeginChunk, AddFile for each file,
// EndChunk. Location entries are added per file but are complete only after EndChunk, once the
// stored size and last slice are known.
constexpr uint32_t kPieceSize = 65536;
}  // namespace

TChunkWriter::TChunkWriter(TSliceWriter& slices, TFileDataOptions options)
    : slices_(slices), options_(std::move(options)), buffer_(std::make_unique<uint8_t[]>(kPieceSize)) {}

TChunkWriter::~TChunkWriter() = default;

void TChunkWriter::BeginChunk(bool compressed, bool encrypted) {
  TChunkSalt salt{};
  if (encrypted) {
    std::random_device random;
    for (auto& b : salt) b = uint8_t(random());
  }
  // Without encryption the zeroed salt is neither written nor used for a key.
  BeginChunk(compressed, encrypted, salt);
}

void TChunkWriter::BeginChunk(bool compressed, bool encrypted, const TChunkSalt& salt, uint64_t expectedSize) {
  if (compressor_) throw std::logic_error("a chunk is open already");
  if (encrypted && options_.Password.empty()) throw std::invalid_argument("an encrypted chunk needs a password");
  const uint32_t headerSize = kChunkIdentifierSize + (encrypted ? kChunkSaltSize : 0);
  // The position is read only after the reservation, so that the entries record where the
  // identifier really starts.
  slices_.Reserve(headerSize);
  chunkFirstSlice_ = slices_.CurrentSlice();
  chunkStartOffset_ = slices_.CurrentOffset();
  uint8_t header[kChunkIdentifierSize + kChunkSaltSize];
  std::memcpy(header, kChunkIdentifier, kChunkIdentifierSize);
  if (encrypted) {
    std::memcpy(header + kChunkIdentifierSize, salt.data(), kChunkSaltSize);
    const TMD5Digest key = FileDataChunkKey(salt, options_.Password);
    const TArcFourFunctions& arcFour = LinkedArcFourFunctions();
    arcFour.ArcFourInit(&cryptContext_, key.data(), uint32_t(key.size()));
    // Null buffers advance the key stream without data; a reader must drop the same number of
    // bytes before decrypting.
    arcFour.ArcFourCrypt(&cryptContext_, nullptr, nullptr, kArcFourDropBytes);
  }
  // Written directly rather than through WriteProc, so the identifier and salt stay unencrypted
  // and are not counted in chunkStoredSize_.
  slices_.Write(header, headerSize);

  chunkFirstEntry_ = locations_.size();
  chunkStoredSize_ = 0;
  chunkDataSize_ = 0;
  chunkCompressed_ = compressed;
  chunkEncrypted_ = encrypted;
  const TCompressorClass compressorClass =
      compressed ? CompressorClassForMethod(options_.CompressMethod) : &CreateCompressor<TStoredCompressor>;
  TCompressorOptions compressorOptions = options_.Compressor;
  if (expectedSize != 0) compressorOptions.expectedSize = expectedSize;
  // Must come last: the LZMA constructor already sends its 5-byte header through WriteProc, which
  // needs the cipher, the flags and the zeroed counters in place.
  compressor_ = compressorClass(&WriteProc, this, compressorOptions);
}

void TChunkWriter::WriteProc(void* data, const void* buffer, uint32_t count) {
  auto* self = static_cast<TChunkWriter*>(data);
  if (!self->chunkEncrypted_) {
    self->slices_.Write(buffer, count);
  } else {
    // The compressor's buffer is its own: encrypt a copy, a piece at a time.
    uint8_t piece[4096];
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // The cipher state runs on across pieces and calls, so the split does not affect the result:
    // 10000 bytes go out as 4096, 4096 and 1808.
    for (uint32_t at = 0; at < count;) {
      const uint32_t n = count - at < sizeof piece ? count - at : uint32_t(sizeof piece);
      LinkedArcFourFunctions().ArcFourCrypt(&self->cryptContext_, bytes + at, piece, n);
      self->slices_.Write(piece, n);
      at += n;
    }
  }
  self->chunkStoredSize_ += count;
}

// Reads pieces of up to 64 KB until the reader returns 0. An empty file still gets an entry, with
// size 0 and the same suboffset as the file after it.
size_t TChunkWriter::AddFile(const TFileDataReader& read, const TSetupFileLocationEntry& entry) {
  if (!compressor_) throw std::logic_error("no chunk is open");
  TSetupFileLocationEntry location = entry;
  // The chunk flags follow the open chunk, whatever the caller's entry says.
  location.Flags.Exclude(TSetupFileLocationFlag::ChunkCompressed);
  location.Flags.Exclude(TSetupFileLocationFlag::ChunkEncrypted);
  if (chunkCompressed_) location.Flags.Include(TSetupFileLocationFlag::ChunkCompressed);
  if (chunkEncrypted_) location.Flags.Include(TSetupFileLocationFlag::ChunkEncrypted);
  location.FirstSlice = chunkFirstSlice_;
  location.StartOffset = chunkStartOffset_;
  // Counts uncompressed bytes: after a first file of 700 bytes the second one gets suboffset 700.
  location.ChunkSuboffset = chunkDataSize_;

  const bool filtered = location.Flags.Has(TSetupFileLocationFlag::CallInstructionOptimized);
  TCallInstructionOptimizer filter(true);
  TMD5Context md5;
  uint64_t size = 0;
  for (;;) {
    const uint32_t n = read(buffer_.get(), kPieceSize);
    if (n == 0) break;
    // The hash and size cover the bytes as read, before the call filter changes its copy of them.
    md5.Update(buffer_.get(), n);
    if (filtered) {
      compressor_->CompressFiltered(filter, buffer_.get(), n);
    } else {
      compressor_->Compress(buffer_.get(), n);
    }
    size += n;
  }
  location.FileSize = size;
  location.MD5 = md5.Final();
  chunkDataSize_ += size;
  locations_.push_back(location);
  return locations_.size() - 1;
}

size_t TChunkWriter::AddFile(const std::string& path, const TSetupFileLocationEntry& entry) {
  TFile file(RealSystemFiles(), path, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
  return AddFile([&](void* buffer, uint32_t count) { return file.Read(buffer, count); }, entry);
}

void TChunkWriter::EndChunk() {
  if (!compressor_) throw std::logic_error("no chunk is open");
  // Finishing still pushes output through WriteProc, so the stored size and the last slice are
  // final only after this call.
  compressor_->Finish();
  compressor_.reset();
  // If nothing was stored, as with empty files in an uncompressed chunk, the chunk ends in the
  // slice where it began.
  const uint32_t lastSlice = chunkStoredSize_ > 0 ? slices_.LastWrittenSlice() : chunkFirstSlice_;
  for (size_t i = chunkFirstEntry_; i < locations_.size(); i++) {
    locations_[i].LastSlice = lastSlice;
    locations_[i].ChunkCompressedSize = chunkStoredSize_;
  }
}

// Slices of the file data, cut at the given size.
#include "tools/setupwriter/slice_writer.h"

#include <algorithm>
#include <stdexcept>

#include "setup/data/extract.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/real_system_api.h"

namespace {
// Lays a run of file data into a chain of slice files or one stretch of a caller's file, tracking
// the slice index and offset of the next byte. Write moves on whenever the current slice is full;
// Reserve moves on early to keep a run of bytes in one slice. EndSlice fills in the size that
// StartSlice left at zero, so Finish must follow the last write.
constexpr uint64_t kLargestSlice = 0xFFFFFFFF;  // the header's size is 32 bits
// Room for the slice header, a chunk header with its salt and a byte of data.
constexpr uint64_t kSmallestSlice = kSliceHeaderSize + kChunkIdentifierSize + kChunkSaltSize + 1;
}  // namespace

TSliceWriter::TSliceWriter(std::string folder, std::string baseName, int32_t slicesPerDisk, uint64_t maxSliceSize)
    : folder_(std::move(folder)),
      baseName_(std::move(baseName)),
      slicesPerDisk_(slicesPerDisk),
      maxSliceSize_(maxSliceSize == 0 ? kLargestSlice : maxSliceSize) {
  if (maxSliceSize_ < kSmallestSlice || maxSliceSize_ > kLargestSlice) {
    throw std::invalid_argument("slice size must be from " + std::to_string(kSmallestSlice) + " to " +
                                std::to_string(kLargestSlice) + " bytes");
  }
  if (slicesPerDisk_ < 1 || slicesPerDisk_ > 26) throw std::invalid_argument("slices per disk must be from 1 to 26");
}

// The stretch counts as one slice that is already open, and sliceSize_ stays 0, so offsets are
// counted from the file's current position.
TSliceWriter::TSliceWriter(TFile& file)
    : maxSliceSize_(kLargestSlice), oneFile_(&file), fileDataOffset_(file.Position()) {
  open_ = true;
  sliceCount_ = 1;
}

TSliceWriter::~TSliceWriter() = default;

void TSliceWriter::StartSlice() {
  if (oneFile_) throw std::length_error("the file data of a one-file setup cannot reach beyond 4 GB");
  const std::string path = AddPathSeparator(folder_) + SliceFileName(baseName_, sliceCount_, slicesPerDisk_);
  slice_ = std::make_unique<TFile>(RealSystemFiles(), path, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite,
                                   FileSharing::None);
  uint8_t header[kSliceHeaderSize] = {};
  std::copy(kSliceIdentifier, kSliceIdentifier + 8, header);
  slice_->WriteBuffer(header, sizeof header);
  sliceSize_ = kSliceHeaderSize;
  sliceCount_++;
  open_ = true;
}

void TSliceWriter::EndSlice() {
  if (!open_ || oneFile_) return;
  const uint32_t size = uint32_t(sliceSize_);
  const uint8_t bytes[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
  // The size follows the 8-byte identifier and is known only once nothing more goes into the
  // slice.
  slice_->Seek(8);
  slice_->WriteBuffer(bytes, 4);
  slice_.reset();
  open_ = false;
}

// With a limit of 100 and 90 bytes used, a count of 20 ends the slice at 90 and starts the next.
void TSliceWriter::Reserve(uint32_t count) {
  if (count > maxSliceSize_ - kSliceHeaderSize) throw std::invalid_argument("reserved bytes exceed a slice");
  if (open_ && Room() >= count) return;
  EndSlice();
  StartSlice();
}

void TSliceWriter::Write(const void* buffer, uint64_t count) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    if (!open_ || Room() == 0) {
      EndSlice();
      StartSlice();
    }
    // With a limit of 100, of which the header takes 12, 200 bytes starting a new slice go out as
    // 88, 88 and 24.
    const uint32_t n = uint32_t(std::min<uint64_t>({count, Room(), 1u << 30}));
    (oneFile_ ? *oneFile_ : *slice_).WriteBuffer(bytes, n);
    sliceSize_ += n;
    lastWrittenSlice_ = sliceCount_ - 1;
    bytes += n;
    count -= n;
  }
}

void TSliceWriter::Finish() {
  if (finished_) return;
  EndSlice();
  finished_ = true;
}

// Leaves a full slice first, so the zero-based index is where the next byte lands; asking can
// therefore create a file.
uint32_t TSliceWriter::CurrentSlice() {
  if (!open_ || Room() == 0) {
    EndSlice();
    StartSlice();
  }
  return sliceCount_ - 1;
}

uint32_t TSliceWriter::CurrentOffset() {
  CurrentSlice();
  return uint32_t(sliceSize_);
}

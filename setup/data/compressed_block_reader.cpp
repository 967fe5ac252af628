// Checks a setup data block's header and chunk CRCs and hands the payload to
// its decompressor. No chunk byte is used before its CRC has been checked.
#include "setup/data/compressed_block_reader.h"

#include <cstring>

#include "setup/foundation/byte_order.h"
#include "setup/foundation/crc32.h"

namespace {

constexpr uint32_t kChunkSize = 4096;

[[noreturn]] void Corrupted() { throw ECompressDataError("Compressed block is corrupted"); }

}  // namespace

TCompressedBlockReader::TCompressedBlockReader(TFile& file, TDecompressorClass decompressorClass, SystemMemory& memory)
    : file_(file) {
  uint8_t headerCrc[4];
  uint8_t header[5];  // stored size, compressed flag
  if (ReadUpTo(file_, headerCrc, 4) != 4 || ReadUpTo(file_, header, 5) != 5) Corrupted();
  if (Crc32(header, 5) != ReadLe32(headerCrc)) Corrupted();
  const uint32_t storedSize = ReadLe32(header);
  if (file_.Position() + storedSize > file_.Size()) Corrupted();
  if (header[4] != 0) {
    if (!decompressorClass) throw ECompressInternalError("Compressed block without a decompressor class");
    decompressor_ = decompressorClass(&TCompressedBlockReader::ReadProc, this, memory);
  }
  inBytesLeft_ = storedSize;
}

TCompressedBlockReader::~TCompressedBlockReader() {
  decompressor_.reset();
  // A failed seek cannot be reported from here; the next block's header
  // check fails instead.
  try {
    file_.Seek(file_.Position() + inBytesLeft_);
  } catch (...) {
  }
}

void TCompressedBlockReader::Read(void* buffer, uint32_t count) {
  if (decompressor_) {
    decompressor_->DecompressInto(buffer, count);
  } else if (ReadChunkBytes(buffer, count) != count) {
    Corrupted();
  }
}

uint32_t TCompressedBlockReader::ReadProc(void* data, void* buffer, uint32_t count) {
  return static_cast<TCompressedBlockReader*>(data)->ReadChunkBytes(buffer, count);
}

uint32_t TCompressedBlockReader::ReadChunkBytes(void* buffer, uint32_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    if (inBufferAvail_ == 0) {
      if (inBytesLeft_ == 0) break;
      LoadChunk();
    }
    const uint32_t n = count - done < inBufferAvail_ ? count - done : inBufferAvail_;
    std::memcpy(out + done, inBuffer_ + inBufferNext_, n);
    inBufferNext_ += n;
    inBufferAvail_ -= n;
    done += n;
  }
  return done;
}

void TCompressedBlockReader::LoadChunk() {
  if (inBytesLeft_ < 5) Corrupted();
  uint8_t crc[4];
  if (ReadUpTo(file_, crc, 4) != 4) Corrupted();
  inBytesLeft_ -= 4;
  const uint32_t n = inBytesLeft_ < kChunkSize ? inBytesLeft_ : kChunkSize;
  // The header check made sure the file holds these bytes; a shorter read
  // means it changed under us.
  if (ReadUpTo(file_, inBuffer_, n) != n) Corrupted();
  inBytesLeft_ -= n;
  if (Crc32(inBuffer_, n) != ReadLe32(crc)) Corrupted();
  inBufferNext_ = 0;
  inBufferAvail_ = n;
}

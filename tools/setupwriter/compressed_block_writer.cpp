// Writes a setup data block: header placeholder, chunks as the payload
// arrives, then the real header once the stored size is known.
#include "tools/setupwriter/compressed_block_writer.h"

#include <cstring>

#include "setup/foundation/crc32.h"

namespace {

// Writes one block in a single pass, then seeks back to fill in its header. Compressed output,
// arriving through WriteProc, and stored payload both end up in AppendStored, which gathers them
// into chunks that FlushChunk writes behind their CRC. Chunks go to wherever the file stands, so
// nothing else may move its position between construction and Finish.
constexpr uint32_t kChunkSize = 4096;

void PutLittleEndian32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(value >> (8 * i));
}

}  // namespace

TCompressedBlockWriter::TCompressedBlockWriter(TFile& file, TCompressorClass compressorClass,
                                               const TCompressorOptions& options)
    : file_(file), start_(file.Position()) {
  const uint8_t placeholder[9] = {};
  file_.WriteBuffer(placeholder, sizeof placeholder);
  if (compressorClass) compressor_ = compressorClass(&TCompressedBlockWriter::WriteProc, this, options);
}

TCompressedBlockWriter::~TCompressedBlockWriter() = default;

void TCompressedBlockWriter::Write(const void* buffer, uint32_t count) {
  if (finished_) throw ECompressInternalError("Compressed block written after it was finished");
  if (compressor_) {
    compressor_->Compress(buffer, count);
  } else {
    AppendStored(static_cast<const uint8_t*>(buffer), count);
  }
}

// The order matters: the compressor's last output must reach the chunk buffer, and the partial
// chunk the file, before storedSize_ is final.
void TCompressedBlockWriter::Finish() {
  if (finished_) throw ECompressInternalError("Compressed block finished twice");
  if (compressor_) compressor_->Finish();
  finished_ = true;
  FlushChunk();
  uint8_t header[9];
  PutLittleEndian32(header + 4, uint32_t(storedSize_));
  header[8] = compressor_ ? 1 : 0;
  // The CRC covers the size and the flag, bytes 4 to 8, so it is computed after both are set.
  PutLittleEndian32(header, Crc32(header + 4, 5));
  const uint64_t end = file_.Position();
  file_.Seek(start_);
  file_.WriteBuffer(header, sizeof header);
  file_.Seek(end);
}

void TCompressedBlockWriter::WriteProc(void* data, const void* buffer, uint32_t count) {
  static_cast<TCompressedBlockWriter*>(data)->AppendStored(static_cast<const uint8_t*>(buffer), count);
}

void TCompressedBlockWriter::AppendStored(const uint8_t* buffer, uint32_t count) {
  while (count != 0) {
    // With 3000 bytes in the chunk and 2000 arriving, 1096 complete it and 904 start the next one.
    const uint32_t n = count < kChunkSize - chunkUsed_ ? count : kChunkSize - chunkUsed_;
    std::memcpy(chunk_ + chunkUsed_, buffer, n);
    chunkUsed_ += n;
    buffer += n;
    count -= n;
    if (chunkUsed_ == kChunkSize) FlushChunk();
  }
}

void TCompressedBlockWriter::FlushChunk() {
  if (chunkUsed_ == 0) return;
  // The header holds the size in 32 bits, and that size includes the CRCs: 4596 payload bytes
  // count as 4100 + 504 = 4604.
  if (storedSize_ + 4 + chunkUsed_ > UINT32_MAX) throw ECompressInternalError("Compressed block is too large");
  uint8_t crc[4];
  PutLittleEndian32(crc, Crc32(chunk_, chunkUsed_));
  file_.WriteBuffer(crc, 4);
  file_.WriteBuffer(chunk_, chunkUsed_);
  storedSize_ += 4 + chunkUsed_;
  chunkUsed_ = 0;
}

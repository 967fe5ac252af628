// Setup data blocks written by TCompressedBlockWriter and read back by
// TCompressedBlockReader: payloads of every method and size, blocks back to
// back, and every kind of damage to the framing, CRCs and payload.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "codec_test_support.h"
#include "setup/data/compressed_block_reader.h"
#include "setup/foundation/crc32.h"
#include "setup/foundation/real_system_api.h"
#include "tests/common/test_paths.h"
#include "tools/setupwriter/compressed_block_writer.h"

namespace {

using namespace codec_test;

const char kCorrupted[] = "Compressed block is corrupted";

// A block's payload, written with the given method (-1: stored, flag 0).
struct BlockSpec {
  int method;
  std::string payload;
};

// Writes the blocks one after another after prefix, then returns the bytes.
std::string WriteBlocks(const ScratchDir& dir, const std::vector<BlockSpec>& blocks, const std::string& prefix = "") {
  const std::string name = dir.file("blocks.bin");
  {
    TFile file(RealSystemFiles(), name, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite, FileSharing::None);
    if (!prefix.empty()) file.WriteBuffer(prefix.data(), uint32_t(prefix.size()));
    for (const auto& block : blocks) {
      TCompressedBlockWriter writer(file, block.method < 0 ? nullptr : CompressorClassForMethod(block.method),
                                    SmallOptions());
      // In uneven pieces, as records are written.
      for (size_t at = 0; at < block.payload.size(); at += 3001) {
        const size_t n = std::min<size_t>(3001, block.payload.size() - at);
        writer.Write(block.payload.data() + at, uint32_t(n));
      }
      writer.Finish();
    }
  }
  return ReadWholeFile(name);
}

TDecompressorClass ClassFor(int method) {
  return method < 0 ? &CreateDecompressor<TLZMADecompressor> : DecompressorClassForMethod(method);
}

// Opens a block at offset of the file holding bytes and reads size payload
// bytes from it in pieces.
std::string ReadBlock(const ScratchDir& dir, const std::string& bytes, int method, size_t size, uint64_t offset = 0,
                      size_t piece = 1000) {
  const std::string name = dir.file("read.bin");
  WriteWholeFile(name, bytes);
  TFile file(RealSystemFiles(), name, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
  file.Seek(offset);
  TCompressedBlockReader reader(file, ClassFor(method), RealSystemApi().memory);
  std::string out(size, '\0');
  for (size_t at = 0; at < size; at += piece) {
    const size_t n = std::min(piece, size - at);
    reader.Read(out.data() + at, uint32_t(n));
  }
  return out;
}

std::string CorruptionMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const ECompressDataError& e) {
    return e.what();
  }
  return "(accepted)";
}

uint32_t Le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

TEST(CompressedBlock, HeaderAndChunksAsStored) {
  ScratchDir dir;
  const std::string payload = SampleData(9000);
  const std::string bytes = WriteBlocks(dir, {{-1, payload}});
  // Stored: 9-byte header, then chunks of CRC + 4096, CRC + 4096, CRC + 808.
  ASSERT_EQ(bytes.size(), 9u + 3 * 4 + 9000);
  EXPECT_EQ(Le32(bytes, 4), 3 * 4 + 9000u);
  EXPECT_EQ(bytes[8], 0);
  EXPECT_EQ(Le32(bytes, 0), Crc32(bytes.data() + 4, 5));
  EXPECT_EQ(Le32(bytes, 9), Crc32(bytes.data() + 13, 4096));
  EXPECT_EQ(bytes.substr(13, 4096), payload.substr(0, 4096));
  EXPECT_EQ(Le32(bytes, 13 + 4096), Crc32(bytes.data() + 17 + 4096, 4096));
  EXPECT_EQ(Le32(bytes, 17 + 8192), Crc32(bytes.data() + 21 + 8192, 808));

  const std::string lzma = WriteBlocks(dir, {{kCompressLzma, payload}});
  EXPECT_EQ(lzma[8], 1);
  EXPECT_EQ(Le32(lzma, 4), lzma.size() - 9);
}

TEST(CompressedBlock, RoundTripOfEveryMethodAndSize) {
  ScratchDir dir;
  const int methods[] = {-1, kCompressStored, kCompressZlib, kCompressBzip2, kCompressLzma};
  // Empty, one byte, a chunk's edge, and more than the 64 KB input buffers.
  const size_t sizes[] = {0, 1, 4095, 4096, 4097, 200000};
  for (int method : methods) {
    for (size_t size : sizes) {
      SCOPED_TRACE(testing::Message() << "method " << method << " size " << size);
      const std::string payload = SampleData(size, uint32_t(size));
      const std::string bytes = WriteBlocks(dir, {{method, payload}});
      EXPECT_TRUE(ReadBlock(dir, bytes, method, size, 0, size % 7 + 1000) == payload);
    }
  }
}

TEST(CompressedBlock, ClosingLeavesTheFileAtTheBlocksEnd) {
  ScratchDir dir;
  const std::string first = SampleData(50000, 1);
  const std::string second = SampleData(3000, 2);
  const std::string third = "tail";
  const std::string bytes = WriteBlocks(dir, {{kCompressLzma, first}, {-1, second}, {kCompressLzma, third}}, "ID");
  const std::string name = dir.file("read.bin");
  WriteWholeFile(name, bytes);
  TFile file(RealSystemFiles(), name, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
  file.Seek(2);
  {
    // Only part of the first block is read.
    TCompressedBlockReader reader(file, &CreateDecompressor<TLZMADecompressor>, RealSystemApi().memory);
    std::string part(100, '\0');
    reader.Read(part.data(), 100);
    EXPECT_EQ(part, first.substr(0, 100));
  }
  {
    TCompressedBlockReader reader(file, &CreateDecompressor<TLZMADecompressor>, RealSystemApi().memory);
    std::string out(second.size(), '\0');
    reader.Read(out.data(), uint32_t(out.size()));
    EXPECT_EQ(out, second);
  }
  {
    TCompressedBlockReader reader(file, &CreateDecompressor<TLZMADecompressor>, RealSystemApi().memory);
    std::string out(4, '\0');
    reader.Read(out.data(), 4);
    EXPECT_EQ(out, third);
  }
  EXPECT_EQ(file.Position(), bytes.size());
}

TEST(CompressedBlock, ReadingPastThePayloadIsCorruption) {
  ScratchDir dir;
  for (int method : {-1, kCompressLzma}) {
    SCOPED_TRACE(method);
    const std::string bytes = WriteBlocks(dir, {{method, "abc"}});
    EXPECT_EQ(CorruptionMessage([&] { ReadBlock(dir, bytes, method, 3); }), "(accepted)");
    const std::string expected = method < 0 ? kCorrupted : "lzma: Compressed data is corrupted (6)";
    EXPECT_EQ(CorruptionMessage([&] { ReadBlock(dir, bytes, method, 4); }), expected);
  }
  // An empty stored block: nothing to read, not even one byte.
  const std::string empty = WriteBlocks(dir, {{-1, ""}});
  EXPECT_EQ(empty.size(), 9u);
  EXPECT_EQ(CorruptionMessage([&] { ReadBlock(dir, empty, -1, 0); }), "(accepted)");
  EXPECT_EQ(CorruptionMessage([&] { ReadBlock(dir, empty, -1, 1); }), kCorrupted);
}

TEST(CompressedBlock, UnfinishedBlockIsRejected) {
  ScratchDir dir;
  const std::string name = dir.file("unfinished.bin");
  {
    TFile file(RealSystemFiles(), name, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite, FileSharing::None);
    TCompressedBlockWriter writer(file, CompressorClassForMethod(kCompressLzma), SmallOptions());
    writer.Write("abc", 3);
  }
  EXPECT_EQ(CorruptionMessage([&] { ReadBlock(dir, ReadWholeFile(name), kCompressLzma, 3); }), kCorrupted);
}

TEST(CompressedBlock, EveryTruncationIsRejected) {
  ScratchDir dir;
  for (int method : {-1, kCompressLzma}) {
    SCOPED_TRACE(method);
    const std::string payload = "a small block of setup data, a small block";
    const std::string bytes = WriteBlocks(dir, {{method, payload}});
    for (size_t length = 0; length < bytes.size(); length++) {
      SCOPED_TRACE(length);
      EXPECT_EQ(CorruptionMessage([&] { ReadBlock(dir, bytes.substr(0, length), method, payload.size()); }),
                kCorrupted);
    }
  }
}

TEST(CompressedBlock, StoredSizePastTheFileIsRejectedOnOpening) {
  ScratchDir dir;
  const std::string bytes = WriteBlocks(dir, {{kCompressLzma, SampleData(10000)}});
  const std::string name = dir.file("short.bin");
  WriteWholeFile(name, bytes.substr(0, bytes.size() - 1));
  TFile file(RealSystemFiles(), name, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
  EXPECT_THROW(TCompressedBlockReader(file, &CreateDecompressor<TLZMADecompressor>, RealSystemApi().memory),
               ECompressDataError);
  EXPECT_EQ(file.Position(), 9u);  // the header only; no payload was read
}

TEST(CompressedBlock, EverySingleBitFlipIsRejected) {
  ScratchDir dir;
  for (int method : {-1, kCompressLzma}) {
    SCOPED_TRACE(method);
    const std::string payload = "setup header, entries, wizard images";
    const std::string bytes = WriteBlocks(dir, {{method, payload}});
    for (size_t bit = 0; bit < bytes.size() * 8; bit++) {
      SCOPED_TRACE(bit);
      std::string damaged = bytes;
      damaged[bit / 8] = char(damaged[bit / 8] ^ (1 << (bit % 8)));
      EXPECT_EQ(CorruptionMessage([&] { ReadBlock(dir, damaged, method, payload.size()); }), kCorrupted);
    }
  }
}

// Damage in a block of several chunks, at the places that matter.
struct Damage {
  const char* what;
  std::function<void(std::string&)> apply;
};

void Flip(std::string& b, size_t at) { b[at] = char(b[at] ^ 0x10); }

void SetStoredSize(std::string& b, uint32_t size) {
  for (int i = 0; i < 4; i++) b[4 + i] = char(size >> (8 * i));
  const uint32_t crc = Crc32(b.data() + 4, 5);
  for (int i = 0; i < 4; i++) b[i] = char(crc >> (8 * i));
}

TEST(CompressedBlock, DamageInLaterChunksIsRejected) {
  ScratchDir dir;
  const std::string payload = SampleData(3 * 4096 + 10, 8);
  const std::string bytes = WriteBlocks(dir, {{-1, payload}}, "");
  const size_t chunk2 = 9 + 4 + 4096;
  const size_t last = 9 + 3 * (4 + 4096);
  const Damage damages[] = {
      {"first chunk's last byte", [](std::string& b) { Flip(b, 9 + 4 + 4095); }},
      {"second chunk's CRC", [&](std::string& b) { Flip(b, chunk2 + 2); }},
      {"second chunk's first byte", [&](std::string& b) { Flip(b, chunk2 + 4); }},
      {"last chunk's last byte", [](std::string& b) { Flip(b, b.size() - 1); }},
      {"stored size one short, CRC fixed", [](std::string& b) { SetStoredSize(b, Le32(b, 4) - 1); }},
      {"last chunk holds only its CRC", [&](std::string& b) {
         b.resize(last + 4);
         SetStoredSize(b, uint32_t(b.size() - 9));
       }},
  };
  EXPECT_TRUE(ReadBlock(dir, bytes, -1, payload.size()) == payload);
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    std::string damaged = bytes;
    d.apply(damaged);
    EXPECT_EQ(CorruptionMessage([&] { ReadBlock(dir, damaged, -1, payload.size(), 0, 4096); }), kCorrupted);
  }
}

}  // namespace

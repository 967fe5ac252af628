// The chunk writer and the slice files it writes through: slice files within
// their size with a correct header, chunk headers never split, no empty slice
// after a chunk that ends on a slice's end, a fresh salt per encrypted chunk,
// and bad settings refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "setup/foundation/real_system_api.h"
#include "tests/setup/data/extract_test_support.h"

using namespace extract_test;

namespace {

// Reads four bytes, low byte first: 88 13 00 00 gives 5000. The step through uint8_t matters where
// char is signed, since a byte such as 0x88 would otherwise widen with its upper bits set.
uint32_t Le32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

class ChunkWriter : public ::testing::Test {
 protected:
  void SetUp() override { LoadMarkedMessages(); }
  ScratchDir scratch;
};

TEST_F(ChunkWriter, SlicesStayWithinTheirSizeAndCarryIt) {
  Layout layout;
  layout.method = kCompressStored;
  layout.compressed = false;
  // The limit counts the whole slice file, its header included.
  layout.sliceSize = 5000;
  const FileSet set = WriteFileSet(scratch.path(), layout);
  uint64_t total = 0;
  for (uint32_t i = 0; i < set.sliceCount; i++) {
    const std::string slice = ReadWholeFile(SliceFile(set, i));
    EXPECT_EQ(slice.substr(0, 8), std::string("idska32\x1a"));
    EXPECT_EQ(Le32(slice, 8), slice.size());
    EXPECT_LE(slice.size(), 5000u);
    // Only the last slice may be shorter; each earlier one must be filled to the last byte before
    // the next is begun.
    if (i + 1 < set.sliceCount) EXPECT_EQ(slice.size(), 5000u);
    // Headers are left out of the sum, so the total can be compared with what the chunks
    // themselves hold.
    total += slice.size() - kSliceHeaderSize;
  }
  // Stored data: the files, and the two chunk identifiers.
  uint64_t data = 2 * kChunkIdentifierSize;
  for (const auto& c : set.contents) data += c.size();
  EXPECT_EQ(total, data);
  // Slice numbers start at 0, so the index equal to the count is the first that must not exist.
  EXPECT_FALSE(std::filesystem::exists(SliceFile(set, set.sliceCount)));
}

TEST_F(ChunkWriter, ChunkEndingOnTheSliceEndLeavesNoEmptySlice) {
  Layout layout;
  layout.method = kCompressStored;
  layout.compressed = false;
  // Room for the slice header, one chunk identifier and exactly the ten bytes of "0123456789", so
  // the first chunk ends on the slice's last byte.
  layout.sliceSize = kSliceHeaderSize + kChunkIdentifierSize + 10;
  FileSet set = WriteFileSet(scratch.path(), layout, {{"0123456789"}});
  EXPECT_EQ(set.sliceCount, 1u);
  EXPECT_EQ(set.locations[0].LastSlice, 0u);
  // A second chunk starts in the next slice, its header whole.
  set = WriteFileSet(scratch.path(), layout, {{"0123456789"}, {"abc"}});
  EXPECT_EQ(set.sliceCount, 2u);
  EXPECT_EQ(set.locations[1].FirstSlice, 1u);
  // The second chunk starts directly behind the header of slice 1; no byte of its identifier may
  // be left in slice 0.
  EXPECT_EQ(set.locations[1].StartOffset, kSliceHeaderSize);
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  EXPECT_EQ(Extract(extractor, set.locations[0], scratch.file("out")), "0123456789");
  EXPECT_EQ(Extract(extractor, set.locations[1], scratch.file("out")), "abc");
}

TEST_F(ChunkWriter, EveryEncryptedChunkHasItsOwnSalt) {
  Layout layout;
  layout.oneFile = true;
  layout.password = u"pw";
  // Two chunks with equal contents under one password, so a difference between them cannot come
  // from the input.
  const FileSet set = WriteFileSet(scratch.path(), layout, {{"same"}, {"same"}});
  const std::string program = ReadWholeFile(set.setupProgram);
  auto saltOf = [&](const TSetupFileLocationEntry& location) {
    // Offsets in a location count from the start of the setup data, which follows kOneFilePrefix
    // bytes of the program. The salt comes right after the chunk identifier.
    return program.substr(size_t(kOneFilePrefix + location.StartOffset + kChunkIdentifierSize), kChunkSaltSize);
  };
  EXPECT_NE(saltOf(set.locations[0]), saltOf(set.locations[1]));
  EXPECT_TRUE(set.locations[0].Flags.Has(TSetupFileLocationFlag::ChunkEncrypted));
  // The salt is not part of the compressed size, so equal contents must give equal sizes.
  EXPECT_EQ(set.locations[0].ChunkCompressedSize, set.locations[1].ChunkCompressedSize);
}

TEST_F(ChunkWriter, RefusesWhatItCannotWrite) {
  // Three limits: a slice this small is refused, 1 << 32 does not fit the 32-bit size field in the
  // slice header, and 27 as the third argument is too many. A last argument of 0 is valid, as the
  // writer below shows.
  EXPECT_THROW(TSliceWriter(scratch.path(), "setup", 1, kSliceHeaderSize + 12), std::invalid_argument);
  EXPECT_THROW(TSliceWriter(scratch.path(), "setup", 1, uint64_t(1) << 32), std::invalid_argument);
  EXPECT_THROW(TSliceWriter(scratch.path(), "setup", 27, 0), std::invalid_argument);
  TSliceWriter slices(scratch.path(), "setup", 1, 0);
  TChunkWriter writer(slices, {});
  EXPECT_THROW(writer.BeginChunk(true, true), std::invalid_argument);  // no password
  // The BeginChunk refused above must not have left a chunk open, so adding a file is still out of
  // order.
  EXPECT_THROW(writer.AddFile([](void*, uint32_t) { return 0u; }), std::logic_error);
  writer.BeginChunk(false, false);
  // Chunks do not nest: a second one cannot begin while the first is open.
  EXPECT_THROW(writer.BeginChunk(false, false), std::logic_error);
}

}  // namespace

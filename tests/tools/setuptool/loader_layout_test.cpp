// The one-file setup's trailer: what it encodes reads back, and a trailer
// whose identifier, checksum or offsets cannot be right reads as none.
#include <gtest/gtest.h>

#include <string>

#include "setup/loader/loader_layout.h"

namespace {

// Decodes trailers straight from bytes and a claimed file size; no file is written. The tests
// encode a trailer, change one thing and expect an empty optional, with kSound and kSoundSize as
// the sound case to start from.
std::optional<TLoaderTrailer> decode(const std::string& bytes, uint64_t fileSize) {
  return DecodeLoaderTrailer(reinterpret_cast<const uint8_t*>(bytes.data()), fileSize);
}

// Loader 1000 bytes, engine 5000, file data 3000, setup data 2000.
constexpr TLoaderTrailer kSound{1000, 5000, 9000, 6000};
// The setup data ends at 9000 + 2000 = 11000, where the trailer begins.
constexpr uint64_t kSoundSize = 11000 + kLoaderTrailerSize;

TEST(LoaderTrailer, RoundTripsAndIsChecked) {
  const std::string bytes = EncodeLoaderTrailer(kSound);
  ASSERT_EQ(bytes.size(), kLoaderTrailerSize);
  EXPECT_EQ(bytes.substr(0, 8), std::string("zlkSL4\x1a\x01", 8));
  const auto back = decode(bytes, kSoundSize);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->EngineOffset, 1000u);
  EXPECT_EQ(back->EngineSize, 5000u);
  EXPECT_EQ(back->SetupDataOffset, 9000u);
  EXPECT_EQ(back->FileDataOffset, 6000u);
  // File data in slices.
  EXPECT_TRUE(decode(EncodeLoaderTrailer({1000, 5000, 6000, 0}), kSoundSize).has_value());

  // Flips one bit in each byte in turn, so no part of the trailer may be left out of the checks.
  for (size_t i = 0; i < kLoaderTrailerSize; i++) {
    std::string flipped = bytes;
    flipped[i] ^= 0x40;
    EXPECT_FALSE(decode(flipped, kSoundSize).has_value()) << "byte " << i;
  }
  EXPECT_FALSE(decode(bytes, kLoaderTrailerSize - 1).has_value());
}

TEST(LoaderTrailer, OffsetsOutsideTheFileOrOutOfOrderAreRefused) {
  // Encoding gives these a matching checksum, so only the offset checks can refuse them. The
  // engine ends at 1000 + 5000 = 6000, hence 5999 is one byte too early. In the wrapping case the
  // 64-bit sum comes to 499, which would pass for an early end.
  const struct {
    const char* name;
    TLoaderTrailer trailer;
  } cases[] = {
      {"empty engine", {1000, 0, 9000, 6000}},
      {"engine past the end", {1000, 20000, 9000, 6000}},
      {"engine size wraps", {1000, ~uint64_t(0) - 500, 9000, 6000}},
      {"file data inside the engine", {1000, 5000, 9000, 5999}},
      {"file data after the setup data", {1000, 5000, 9000, 9001}},
      {"setup data inside the engine", {1000, 5000, 4000, 0}},
      {"setup data at the trailer", {1000, 5000, 11000, 6000}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(decode(EncodeLoaderTrailer(c.trailer), kSoundSize).has_value()) << c.name;
  }
}

}  // namespace

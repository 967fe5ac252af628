// CRC-32 must match the standard check value and chain across pieces, since
// stored files are checked against it.
#include <gtest/gtest.h>

#include <string>

#include "setup/foundation/crc32.h"

TEST(Crc32, StandardCheckValue) {
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32("", 0), 0u);
  EXPECT_EQ(Crc32(nullptr, 0, 0x12345678u), 0x12345678u);
}

TEST(Crc32, ChainsLikeOneCall) {
  const std::string data = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(Crc32(data.data(), data.size()), 0x414FA339u);
  for (size_t cut = 0; cut <= data.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(Crc32(data.data() + cut, data.size() - cut, Crc32(data.data(), cut)), 0x414FA339u);
  }
}

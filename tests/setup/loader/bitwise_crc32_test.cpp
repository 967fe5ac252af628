// The loader's table-free CRC-32 against zlib's, on the lengths that cross
// the fast version's word and block boundaries and with a running value.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <string>

#include "setup/foundation/crc32.h"

namespace {

uint32_t ZlibCrc32(const std::string& data, uint32_t previous = 0) {
  return uint32_t(crc32(previous, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}

TEST(LoaderCrc32, MatchesZlib) {
  std::string data;
  for (int i = 0; i < 300; i++) data += char(i * 37 + 11);
  for (size_t size : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(7), size_t(44), size_t(255), size_t(300)}) {
    SCOPED_TRACE(size);
    const std::string part = data.substr(0, size);
    EXPECT_EQ(Crc32(part.data(), part.size()), ZlibCrc32(part));
  }
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);  // the standard check value
}

TEST(LoaderCrc32, ChainsLikeZlib) {
  const std::string a = "zlkSL4\x1a\x01", b(36, '\xFF');
  EXPECT_EQ(Crc32(b.data(), b.size(), Crc32(a.data(), a.size())), ZlibCrc32(a + b));
  EXPECT_EQ(Crc32(b.data(), b.size(), 0x12345678u), ZlibCrc32(b, 0x12345678u));
}

}  // namespace

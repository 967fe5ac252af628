// JPEG colour conversion: the samples of a few colours worked out by hand,
// where each pixel of a unit lands, and the SSE2 conversion equal to the
// plain one for every 24-bit colour at every position of a unit.
#include "host/media/jpeg_colour.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Unit {
  uint8_t pixels[16][48];
  const uint8_t* rows[16];
  Unit() {
    for (int r = 0; r < 16; ++r) rows[r] = pixels[r];
  }
  void set(int x, int y, uint32_t bgr) {
    pixels[y][3 * x] = static_cast<uint8_t>(bgr);
    pixels[y][3 * x + 1] = static_cast<uint8_t>(bgr >> 8);
    pixels[y][3 * x + 2] = static_cast<uint8_t>(bgr >> 16);
  }
};

}  // namespace

// Red: Y (19595 * 255 + 32768) >> 16 = 76, Cb (8421375 - 11059 * 255) >> 16
// = 85, Cr (32768 * 255 + 8421375) >> 16 = 255; white: Y 255, Cb and Cr
// 8421375 >> 16 = 128 (each one's factors sum to 0); black: Y 0, Cb and Cr
// 128; green and blue likewise.
TEST(JpegColour, PlainSamplesOfKnownColoursAndTheirPlaces) {
  const struct {
    uint32_t bgr;
    int y, cb, cr;
  } kColours[] = {{0xFF0000, 76, 85, 255}, {0xFFFFFF, 255, 128, 128}, {0x000000, 0, 128, 128},
                  {0x00FF00, 150, 44, 21}, {0x0000FF, 29, 255, 107}};
  for (const auto& c : kColours) {
    SCOPED_TRACE(c.bgr);
    Unit unit;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) unit.set(x, y, c.bgr);
    int16_t blocks[6][64];
    jpeg::ConvertUnitPlain(unit.rows, blocks);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(blocks[b][0], c.y - 128);
    EXPECT_EQ(blocks[4][63], c.cb - 128);
    EXPECT_EQ(blocks[5][63], c.cr - 128);
  }

  // One white pixel on black: its block and position, and chroma only from
  // the top-left pixel of its 2 x 2 group.
  const struct {
    int x, y, block, at;
    bool chroma;
  } kPlaces[] = {{0, 0, 0, 0, true}, {9, 2, 1, 17, false}, {3, 12, 2, 35, false}, {14, 14, 3, 54, true}};
  for (const auto& p : kPlaces) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    Unit unit;
    std::memset(unit.pixels, 0, sizeof unit.pixels);
    unit.set(p.x, p.y, 0x00FF00);  // green: Cb and Cr far from 128
    int16_t blocks[6][64];
    jpeg::ConvertUnitPlain(unit.rows, blocks);
    for (int b = 0; b < 4; ++b)
      for (int i = 0; i < 64; ++i) EXPECT_EQ(blocks[b][i], b == p.block && i == p.at ? 150 - 128 : -128);
    const int chromaAt = (p.y / 2) * 8 + p.x / 2;
    for (int i = 0; i < 64; ++i) {
      EXPECT_EQ(blocks[4][i], p.chroma && i == chromaAt ? 44 - 128 : 0) << i;
      EXPECT_EQ(blocks[5][i], p.chroma && i == chromaAt ? 21 - 128 : 0) << i;
    }
  }
}

#if defined(JPEG_WIDE_BUILT)

// All 2^24 colours, 256 to a unit, scattered so that neighbours differ in
// every component, and placed anew in each of three rounds, so that every
// colour meets an even and an odd column and row.
TEST(JpegColour, Sse2EqualsPlainForEveryColour) {
  if (!jpeg::ProcessorHasSse2()) GTEST_SKIP() << "no SSE2";
  Unit unit;
  int16_t fast[6][64], plain[6][64];
  for (uint32_t round = 0; round < 3; ++round)
    for (uint32_t first = 0; first < (1u << 24); first += 256) {
      for (uint32_t i = 0; i < 256; ++i) {
        // An odd factor and an xorshift: both permute the 24-bit values.
        uint32_t colour = ((first + i) * 0x9E3779B1u) & 0xFFFFFF;
        colour ^= colour >> 11;
        const uint32_t place = (i * (2 * round + 1) + 37 * round) & 255;
        unit.set(static_cast<int>(place % 16), static_cast<int>(place / 16), colour);
      }
      jpeg::ConvertUnitSse2(unit.rows, fast);
      jpeg::ConvertUnitPlain(unit.rows, plain);
      ASSERT_EQ(std::memcmp(fast, plain, sizeof fast), 0) << "round " << round << " colours from " << first;
    }
}

#endif

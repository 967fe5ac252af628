// JPEG block arithmetic: the SSE2 forward DCT and quantiser give the plain
// ones' integers on random blocks, on every block of extreme samples whose
// signs follow a product of two 8-sample sign patterns (these maximise each
// product and sum inside the DCT), and on every quotient boundary.
#include "host/media/jpeg_transform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The comparisons need the wide versions, which only x86 builds have.
#if defined(JPEG_WIDE_BUILT)
uint32_t NextRandom(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

std::vector<int16_t> Dct(void (*transform)(const int16_t*, int16_t*), const int16_t* samples) {
  std::vector<int16_t> out(64);
  transform(samples, out.data());
  return out;
}
#endif

jpeg::QuantDivisors AllDivisors(uint16_t d) {
  uint16_t divisors[64];
  for (uint16_t& v : divisors) v = d;
  return jpeg::MakeQuantDivisors(divisors);
}

}  // namespace

#if defined(JPEG_WIDE_BUILT)

TEST(JpegTransform, Sse2DctEqualsPlainOnRandomBlocks) {
  if (!jpeg::ProcessorHasSse2()) GTEST_SKIP() << "no SSE2";
  uint32_t seed = 5;
  int16_t samples[64];
  for (int n = 0; n < 200000; ++n) {
    // Mostly full range, some of small amplitude around a level, as in
    // smooth pictures.
    const int amplitude = n % 3 == 0 ? 8 : 256;
    const int level = static_cast<int>(NextRandom(seed) % 256) - 128;
    for (int16_t& v : samples) {
      int s = n % 3 == 0 ? level + static_cast<int>(NextRandom(seed) % amplitude) - amplitude / 2
                         : static_cast<int>(NextRandom(seed) % 256) - 128;
      v = static_cast<int16_t>(s < -128 ? -128 : s > 127 ? 127 : s);
    }
    ASSERT_EQ(Dct(jpeg::ForwardDctSse2, samples), Dct(jpeg::ForwardDctPlain, samples)) << "block " << n;
  }
}

// Every value inside the DCT is a sum over the samples, with weights that
// are a product of one weight per row and one per column (up to the
// truncations): its largest magnitude comes with the samples at -128 or
// 127, their signs a product of a row pattern and a column pattern. All
// 256 x 256 such blocks are tried.
TEST(JpegTransform, Sse2DctEqualsPlainOnEveryExtremeSeparableBlock) {
  if (!jpeg::ProcessorHasSse2()) GTEST_SKIP() << "no SSE2";
  int16_t samples[64];
  for (int rows = 0; rows < 256; ++rows)
    for (int columns = 0; columns < 256; ++columns) {
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) samples[8 * y + x] = ((rows >> y) ^ (columns >> x)) & 1 ? -128 : 127;
      ASSERT_EQ(Dct(jpeg::ForwardDctSse2, samples), Dct(jpeg::ForwardDctPlain, samples))
          << "row signs " << rows << " column signs " << columns;
    }
}

#endif

TEST(JpegTransform, PlainQuantiserRoundsHalvesAwayFromZeroAndLimitsOnlyAc) {
  const struct {
    uint16_t divisor;
    int16_t coefficient;
    int16_t dc, ac;
  } kCases[] = {
      {24, -3328, -139, -139},  // (3328 + 12) / 24
      {24, 11, 0, 0},           // 11 + 12 < 24
      {24, 12, 1, 1},           // a half goes up
      {24, -12, -1, -1},        // and down below zero
      {7, 10, 1, 1},            // (10 + 3) / 7
      {1, 1500, 1500, 1023},    // AC codes stop at 10 bits
      {1, -1500, -1500, -1023},
      {8, -8192, -1024, -1023},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.coefficient << " / " << c.divisor);
    const jpeg::QuantDivisors divisors = AllDivisors(c.divisor);
    int16_t coefficients[64], quantised[64];
    for (int16_t& v : coefficients) v = c.coefficient;
    const uint64_t nonZero = jpeg::QuantisePlain(coefficients, divisors, quantised);
    EXPECT_EQ(quantised[0], c.dc);
    for (int i = 1; i < 64; ++i) ASSERT_EQ(quantised[i], c.ac) << i;
    EXPECT_EQ(nonZero, c.ac ? ~uint64_t{0} : uint64_t{0});
  }
}

#if defined(JPEG_WIDE_BUILT)

// For each divisor d up to the largest a table can hold, the coefficients
// whose |c| + d/2 is a multiple of d or one short of it (where a quotient
// computed inexactly would fall to the wrong side), of both signs, up to
// beyond the DCT's range; for the small divisors every coefficient.
TEST(JpegTransform, Sse2QuantiserEqualsPlainAtEveryQuotientBoundary) {
  if (!jpeg::ProcessorHasSse2()) GTEST_SKIP() << "no SSE2";
  std::vector<int16_t> values;
  int16_t coefficients[64], fast[64], plain[64];
  for (int d = 1; d <= 4095; ++d) {
    values.clear();
    if (d <= 16) {
      for (int c = -16384; c <= 16383; ++c) values.push_back(static_cast<int16_t>(c));
    } else {
      for (int multiple = 0; multiple - d / 2 <= 16384; multiple += d)
        for (int n : {multiple - 1, multiple, multiple + 1}) {
          const int magnitude = n - d / 2;
          if (magnitude < 0 || magnitude > 16383) continue;
          values.push_back(static_cast<int16_t>(magnitude));
          values.push_back(static_cast<int16_t>(-magnitude));
        }
    }
    const jpeg::QuantDivisors divisors = AllDivisors(static_cast<uint16_t>(d));
    for (size_t at = 0; at < values.size(); at += 64) {
      for (size_t i = 0; i < 64; ++i) coefficients[i] = values[(at + i) % values.size()];
      const uint64_t fastMask = jpeg::QuantiseSse2(coefficients, divisors, fast);
      const uint64_t plainMask = jpeg::QuantisePlain(coefficients, divisors, plain);
      ASSERT_EQ(std::memcmp(fast, plain, sizeof fast), 0) << "divisor " << d << " from value " << at;
      ASSERT_EQ(fastMask, plainMask) << "divisor " << d << " from value " << at;
    }
  }
}

// Every position has its own divisor: a table of different ones, against
// random coefficients.
TEST(JpegTransform, Sse2QuantiserUsesEachPositionsDivisor) {
  if (!jpeg::ProcessorHasSse2()) GTEST_SKIP() << "no SSE2";
  uint16_t table[64];
  uint32_t seed = 17;
  for (uint16_t& d : table) d = static_cast<uint16_t>(1 + NextRandom(seed) % 300);
  const jpeg::QuantDivisors divisors = jpeg::MakeQuantDivisors(table);
  int16_t coefficients[64], fast[64], plain[64];
  for (int n = 0; n < 20000; ++n) {
    for (int16_t& c : coefficients) c = static_cast<int16_t>(static_cast<int>(NextRandom(seed) % 4001) - 2000);
    const uint64_t fastMask = jpeg::QuantiseSse2(coefficients, divisors, fast);
    ASSERT_EQ(fastMask, jpeg::QuantisePlain(coefficients, divisors, plain));
    ASSERT_EQ(std::memcmp(fast, plain, sizeof fast), 0) << n;
  }
}

#endif

// RGB to YCbCr of one unit, plain and with SSE2. The factors are 16-bit
// fractions: Y = (19595 R + 38470 G + 7471 B + 32768) >> 16, Cb and Cr with
// 8421375 = 128 * 65536 + 32767, the chroma offset with rounding. pmaddwd
// multiplies signed 16-bit pairs, so the factors that do not fit are split:
// 38470 G as 22086 G + 16384 G, and 32768 times a sample is a shift.
#include "host/media/jpeg_colour.h"

#if defined(JPEG_WIDE_BUILT)
#include <emmintrin.h>
#endif

namespace jpeg {

namespace {

// The three factors add up to 65536, so a grey pixel keeps its value: white gives (65536 * 255 +
// 32768) >> 16 = 255, and the result needs no clamping.
constexpr int32_t kRY = 19595, kGY = 38470, kBY = 7471, kYOffset = 32768;
// These factors add up to 0, as do those of Cr, so greys land on 128 and become 0 after the level
// shift.
constexpr int32_t kRCb = -11059, kGCb = -21709, kBCb = 32768;
constexpr int32_t kRCr = 32768, kGCr = -27439, kBCr = -5329;
// With 32768 as the rounding part, pure blue would reach 256 in Cb; with 32767 it is (32768 * 255
// + 8421375) >> 16 = 255. The lowest sum, 65535 for yellow, still gives 0.
constexpr int32_t kChromaOffset = 8421375;

}  // namespace

void ConvertUnitPlain(const uint8_t* const rows[16], int16_t blocks[6][64]) {
  for (int r = 0; r < 16; ++r) {
    const uint8_t* row = rows[r];
    for (int c = 0; c < 16; ++c) {
      const int32_t b = row[3 * c], g = row[3 * c + 1], red = row[3 * c + 2];
      // The high bits of r and c choose the block, the low three the place in it: r = 9, c = 12
      // goes to block 3, sample 12.
      blocks[(r >> 3) * 2 + (c >> 3)][8 * (r & 7) + (c & 7)] = static_cast<int16_t>(((kBY * b + kYOffset + kRY * red + kGY * g) >> 16) - 128);
    }
    // Chroma comes from even rows only, so r is even below and 4 * r is 8 * (r / 2), the start of
    // a chroma row; 6 * c likewise skips every second pixel.
    if (r & 1) continue;
    for (int c = 0; c < 8; ++c) {
      const int32_t b = row[6 * c], g = row[6 * c + 1], red = row[6 * c + 2];
      blocks[4][4 * r + c] = static_cast<int16_t>(((kBCb * b + kChromaOffset + kRCb * red + kGCb * g) >> 16) - 128);
      blocks[5][4 * r + c] = static_cast<int16_t>(((kBCr * b + kRCr * red + kChromaOffset + kGCr * g) >> 16) - 128);
    }
  }
}

#if defined(JPEG_WIDE_BUILT)

JPEG_WIDE_FUNCTION void ConvertUnitSse2(const uint8_t* const rows[16], int16_t blocks[6][64]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowWords = _mm_set1_epi32(0xFFFF);
  // The low word multiplies red and the high word green, matching the interleaving order in
  // redGreen; the remaining 16384 of green sits in yBlueGreen.
  const __m128i yRedGreen = _mm_set1_epi32(static_cast<int32_t>((kGY - 16384) << 16 | kRY));
  const __m128i yBlueGreen = _mm_set1_epi32(16384 << 16 | kBY);
  const __m128i yOffset = _mm_set1_epi32(kYOffset);
  // The mask stops the sign bits of the negative low factor from overwriting the high one.
  const __m128i cbRedGreen = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(kGCb) << 16 | (kRCb & 0xFFFF)));
  const __m128i crGreenBlue = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(kBCr) << 16 | (kGCr & 0xFFFF)));
  const __m128i chromaOffset = _mm_set1_epi32(kChromaOffset);
  const __m128i levelShift = _mm_set1_epi16(128);
  // The shifts by 15 below stand in for these two factors.
  static_assert(kBCb == 1 << 15 && kRCr == 1 << 15);

  for (int r = 0; r < 16; ++r) {
    // Sixteen pixels into a register each of blue, green and red bytes, by
    // rounds of interleaving the halves (SSE2 has no byte shuffle).
    const __m128i* p = reinterpret_cast<const __m128i*>(rows[r]);
    const __m128i t00 = _mm_loadu_si128(p), t01 = _mm_loadu_si128(p + 1), t02 = _mm_loadu_si128(p + 2);
    // Each round moves byte p of the 48 to 2p, or to 2p - 47 from 24 on. Four rounds take byte 3
    // through 6, 12 and 24 to 1, so every third byte ends up adjacent.
    const __m128i t10 = _mm_unpacklo_epi8(t00, _mm_unpackhi_epi64(t01, t01));
    const __m128i t11 = _mm_unpacklo_epi8(_mm_unpackhi_epi64(t00, t00), t02);
    const __m128i t12 = _mm_unpacklo_epi8(t01, _mm_unpackhi_epi64(t02, t02));
    const __m128i t20 = _mm_unpacklo_epi8(t10, _mm_unpackhi_epi64(t11, t11));
    const __m128i t21 = _mm_unpacklo_epi8(_mm_unpackhi_epi64(t10, t10), t12);
    const __m128i t22 = _mm_unpacklo_epi8(t11, _mm_unpackhi_epi64(t12, t12));
    const __m128i t30 = _mm_unpacklo_epi8(t20, _mm_unpackhi_epi64(t21, t21));
    const __m128i t31 = _mm_unpacklo_epi8(_mm_unpackhi_epi64(t20, t20), t22);
    const __m128i t32 = _mm_unpacklo_epi8(t21, _mm_unpackhi_epi64(t22, t22));
    const __m128i blue = _mm_unpacklo_epi8(t30, _mm_unpackhi_epi64(t31, t31));
    const __m128i green = _mm_unpacklo_epi8(_mm_unpackhi_epi64(t30, t30), t32);
    const __m128i red = _mm_unpacklo_epi8(t31, _mm_unpackhi_epi64(t32, t32));

    __m128i chroma[2][2];  // Cb, Cr of each half's even pixels
    for (int half = 0; half < 2; ++half) {
      const __m128i b = half ? _mm_unpackhi_epi8(blue, zero) : _mm_unpacklo_epi8(blue, zero);
      const __m128i g = half ? _mm_unpackhi_epi8(green, zero) : _mm_unpacklo_epi8(green, zero);
      const __m128i rr = half ? _mm_unpackhi_epi8(red, zero) : _mm_unpacklo_epi8(red, zero);
      __m128i y[2];
      for (int quarter = 0; quarter < 2; ++quarter) {
        const __m128i redGreen = quarter ? _mm_unpackhi_epi16(rr, g) : _mm_unpacklo_epi16(rr, g);
        const __m128i blueGreen = quarter ? _mm_unpackhi_epi16(b, g) : _mm_unpacklo_epi16(b, g);
        const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(redGreen, yRedGreen), _mm_madd_epi16(blueGreen, yBlueGreen)), yOffset);
        // The sum is never negative, so a logical shift matches the plain version's arithmetic
        // one.
        y[quarter] = _mm_srli_epi32(sum, 16);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(blocks[(r >> 3) * 2 + half] + 8 * (r & 7)), _mm_sub_epi16(_mm_packs_epi32(y[0], y[1]), levelShift));
      if (r & 1) continue;
      // Each 32-bit lane pairs an even pixel's sample with another's.
      const __m128i redGreenEven = _mm_or_si128(_mm_and_si128(rr, lowWords), _mm_slli_epi32(g, 16));
      // The shift moves the even pixel's blue into the high word and pushes the odd pixel's out of
      // the lane.
      const __m128i greenBlueEven = _mm_or_si128(_mm_and_si128(g, lowWords), _mm_slli_epi32(b, 16));
      // As a signed 16-bit factor 32768 would turn into -32768, hence the shift.
      const __m128i blueHalf = _mm_slli_epi32(_mm_and_si128(b, lowWords), 15);
      const __m128i redHalf = _mm_slli_epi32(_mm_and_si128(rr, lowWords), 15);
      chroma[0][half] = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(redGreenEven, cbRedGreen), blueHalf), chromaOffset), 16);
      chroma[1][half] = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(greenBlueEven, crGreenBlue), redHalf), chromaOffset), 16);
    }
    // On odd rows chroma was never set, so it must not be stored.
    if (r & 1) continue;
    for (int component = 0; component < 2; ++component)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(blocks[4 + component] + 4 * r),
                       _mm_sub_epi16(_mm_packs_epi32(chroma[component][0], chroma[component][1]), levelShift));
  }
}

#endif

}  // namespace jpeg

// The fast integer forward DCT and quantisation of one block, plain and with
// SSE2. The wide DCT keeps every value in 16 bits: with samples of -128..127
// no intermediate of either pass reaches 13000 in magnitude and no product's
// factor 10400, so sums cannot wrap and a doubled factor still fits the
// signed 16 bits that pmulhw takes (see the multiply below).
#include "host/media/jpeg_transform.h"

#include <cstdlib>

#if defined(JPEG_WIDE_BUILT)
#include <emmintrin.h>
#endif

namespace jpeg {

namespace {

// The fixed-point constants of the fast DCT, 8 fraction bits; each product
// is shifted right without rounding, as the reference arithmetic does.
constexpr int32_t k0_707 = 181, k0_382 = 98, k0_541 = 139, k1_306 = 334;

inline int32_t Multiply(int32_t value, int32_t constant) { return (value * constant) >> 8; }

// One pass over eight values step apart.
inline void DctPass(int32_t* d, int step) {
  const int32_t tmp0 = d[0] + d[7 * step];
  const int32_t tmp7 = d[0] - d[7 * step];
  const int32_t tmp1 = d[1 * step] + d[6 * step];
  const int32_t tmp6 = d[1 * step] - d[6 * step];
  const int32_t tmp2 = d[2 * step] + d[5 * step];
  const int32_t tmp5 = d[2 * step] - d[5 * step];
  const int32_t tmp3 = d[3 * step] + d[4 * step];
  const int32_t tmp4 = d[3 * step] - d[4 * step];

  int32_t tmp10 = tmp0 + tmp3;
  const int32_t tmp13 = tmp0 - tmp3;
  int32_t tmp11 = tmp1 + tmp2;
  int32_t tmp12 = tmp1 - tmp2;
  d[0] = tmp10 + tmp11;
  d[4 * step] = tmp10 - tmp11;
  const int32_t z1 = Multiply(tmp12 + tmp13, k0_707);
  d[2 * step] = tmp13 + z1;
  d[6 * step] = tmp13 - z1;

  tmp10 = tmp4 + tmp5;
  tmp11 = tmp5 + tmp6;
  tmp12 = tmp6 + tmp7;
  const int32_t z5 = Multiply(tmp10 - tmp12, k0_382);
  const int32_t z2 = Multiply(tmp10, k0_541) + z5;
  const int32_t z4 = Multiply(tmp12, k1_306) + z5;
  const int32_t z3 = Multiply(tmp11, k0_707);
  const int32_t z11 = tmp7 + z3;
  const int32_t z13 = tmp7 - z3;
  d[5 * step] = z13 + z2;
  d[3 * step] = z13 - z2;
  d[1 * step] = z11 + z4;
  d[7 * step] = z11 - z4;
}

constexpr int32_t kAcLimit = 1023;

#if defined(JPEG_WIDE_BUILT)

// (x * c) >> 8 in each lane: pmulhw of 2x and 128c is (256 x c) >> 16, the
// same floor, for any |x| below 16384. 334 * 128 does not fit 16 bits, so
// that product is x + (x * 78) >> 8, equal because x * 256 is exact.
JPEG_WIDE_HELPER __m128i Multiply(__m128i x, int constant) {
  return _mm_mulhi_epi16(_mm_slli_epi16(x, 1), _mm_set1_epi16(static_cast<int16_t>(constant << 7)));
}

// One pass across eight registers, each lane its own line of the block.
JPEG_WIDE_HELPER void DctPass(__m128i* d) {
  const __m128i tmp0 = _mm_add_epi16(d[0], d[7]);
  const __m128i tmp7 = _mm_sub_epi16(d[0], d[7]);
  const __m128i tmp1 = _mm_add_epi16(d[1], d[6]);
  const __m128i tmp6 = _mm_sub_epi16(d[1], d[6]);
  const __m128i tmp2 = _mm_add_epi16(d[2], d[5]);
  const __m128i tmp5 = _mm_sub_epi16(d[2], d[5]);
  const __m128i tmp3 = _mm_add_epi16(d[3], d[4]);
  const __m128i tmp4 = _mm_sub_epi16(d[3], d[4]);

  const __m128i tmp10 = _mm_add_epi16(tmp0, tmp3);
  const __m128i tmp13 = _mm_sub_epi16(tmp0, tmp3);
  const __m128i tmp11 = _mm_add_epi16(tmp1, tmp2);
  const __m128i tmp12 = _mm_sub_epi16(tmp1, tmp2);
  d[0] = _mm_add_epi16(tmp10, tmp11);
  d[4] = _mm_sub_epi16(tmp10, tmp11);
  const __m128i z1 = Multiply(_mm_add_epi16(tmp12, tmp13), k0_707);
  d[2] = _mm_add_epi16(tmp13, z1);
  d[6] = _mm_sub_epi16(tmp13, z1);

  const __m128i odd10 = _mm_add_epi16(tmp4, tmp5);
  const __m128i odd11 = _mm_add_epi16(tmp5, tmp6);
  const __m128i odd12 = _mm_add_epi16(tmp6, tmp7);
  const __m128i z5 = Multiply(_mm_sub_epi16(odd10, odd12), k0_382);
  const __m128i z2 = _mm_add_epi16(Multiply(odd10, k0_541), z5);
  const __m128i z4 = _mm_add_epi16(_mm_add_epi16(odd12, Multiply(odd12, k1_306 - 256)), z5);
  const __m128i z3 = Multiply(odd11, k0_707);
  const __m128i z11 = _mm_add_epi16(tmp7, z3);
  const __m128i z13 = _mm_sub_epi16(tmp7, z3);
  d[5] = _mm_add_epi16(z13, z2);
  d[3] = _mm_sub_epi16(z13, z2);
  d[1] = _mm_add_epi16(z11, z4);
  d[7] = _mm_sub_epi16(z11, z4);
}

JPEG_WIDE_HELPER void Transpose(__m128i* r) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

#endif

}  // namespace

QuantDivisors MakeQuantDivisors(const uint16_t divisors[64]) {
  QuantDivisors q;
  for (int i = 0; i < 64; ++i) {
    q.divisor[i] = divisors[i];
    q.reciprocal[i] = 1.0f / static_cast<float>(divisors[i]);
    q.roundedHalf[i] = static_cast<float>(divisors[i] >> 1) + 0.5f;
  }
  return q;
}

void ForwardDctPlain(const int16_t* samples, int16_t* coefficients) {
  int32_t d[64];
  for (int i = 0; i < 64; ++i) d[i] = samples[i];
  for (int y = 0; y < 8; ++y) DctPass(d + 8 * y, 1);
  for (int x = 0; x < 8; ++x) DctPass(d + x, 8);
  for (int i = 0; i < 64; ++i) coefficients[i] = static_cast<int16_t>(d[i]);
}

uint64_t QuantisePlain(const int16_t* coefficients, const QuantDivisors& divisors, int16_t* quantised) {
  uint64_t nonZero = 0;
  for (int i = 0; i < 64; ++i) {
    const int32_t c = coefficients[i];
    const int32_t d = divisors.divisor[i];
    int32_t q = (std::abs(c) + d / 2) / d;
    if (i > 0 && q > kAcLimit) q = kAcLimit;
    quantised[i] = static_cast<int16_t>(c < 0 ? -q : q);
    nonZero |= static_cast<uint64_t>(q != 0) << i;
  }
  return nonZero;
}

#if defined(JPEG_WIDE_BUILT)

JPEG_WIDE_FUNCTION void ForwardDctSse2(const int16_t* samples, int16_t* coefficients) {
  // A register per row: turned, each holds a column and the row pass runs
  // across registers, eight rows at once; turned back, the column pass.
  __m128i r[8];
  for (int i = 0; i < 8; ++i) r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 8 * i));
  Transpose(r);
  DctPass(r);
  Transpose(r);
  DctPass(r);
  for (int i = 0; i < 8; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(coefficients + 8 * i), r[i]);
}

// The quotient as truncate((|c| + d/2 + 0.5) * (1/d)) in single precision:
// the sum is exact (below 2^17), and the half keeps the true quotient at
// least 0.5/d away from a whole number, far more than the two roundings
// (of 1/d and of the product, 2^-23 of a quotient below 2^17/d together)
// can move it, so truncating gives the integer quotient.
JPEG_WIDE_FUNCTION uint64_t QuantiseSse2(const int16_t* coefficients, const QuantDivisors& divisors,
                                         int16_t* quantised) {
  const __m128i zero = _mm_setzero_si128();
  uint64_t nonZero = 0;
  __m128i pair[2];
  for (int i = 0; i < 8; ++i) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * i));
    const __m128i sign = _mm_srai_epi16(c, 15);
    const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(c, sign), sign);
    __m128i halves[2] = {_mm_unpacklo_epi16(magnitude, zero), _mm_unpackhi_epi16(magnitude, zero)};
    for (int h = 0; h < 2; ++h) {
      const int at = 8 * i + 4 * h;
      const __m128 sum = _mm_add_ps(_mm_cvtepi32_ps(halves[h]), _mm_loadu_ps(divisors.roundedHalf + at));
      halves[h] = _mm_cvttps_epi32(_mm_mul_ps(sum, _mm_loadu_ps(divisors.reciprocal + at)));
    }
    __m128i q = _mm_packs_epi32(halves[0], halves[1]);
    const __m128i limit = i == 0 ? _mm_setr_epi16(32767, kAcLimit, kAcLimit, kAcLimit, kAcLimit, kAcLimit, kAcLimit, kAcLimit)
                                 : _mm_set1_epi16(kAcLimit);
    q = _mm_min_epi16(q, limit);
    q = _mm_sub_epi16(_mm_xor_si128(q, sign), sign);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(quantised + 8 * i), q);
    pair[i & 1] = q;
    if (i & 1) {
      // Narrowing with saturation keeps a non-zero value non-zero.
      const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_packs_epi16(pair[0], pair[1]), zero));
      nonZero |= static_cast<uint64_t>(~zeros & 0xFFFF) << (8 * (i - 1));
    }
  }
  return nonZero;
}

#endif

}  // namespace jpeg

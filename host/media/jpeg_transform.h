// The JPEG encoder's arithmetic on one 8x8 block: the fast integer forward
// DCT and quantisation. Each comes plain and eight lanes wide with SSE2 (see
// jpeg_wide.h for when that is built and chosen); both give the same integers
// for every block of 8-bit samples, and ForwardDct and Quantise call the
// chosen one.
#pragma once

#include <cstdint>

#include "host/media/jpeg_wide.h"

namespace jpeg {

// One quantisation table in the forms the two quantisers divide by.
struct QuantDivisors {
  uint16_t divisor[64];   // natural order, 1..4095
  float reciprocal[64];   // 1 / divisor, rounded to the nearest float
  float roundedHalf[64];  // divisor / 2 (integer division) + 0.5
};
QuantDivisors MakeQuantDivisors(const uint16_t divisors[64]);

// samples: 64 level-shifted samples (-128..127) row by row. coefficients:
// the row-then-column fast DCT's output in natural order.
void ForwardDctPlain(const int16_t* samples, int16_t* coefficients);

// (|c| + d/2) / d with the sign of c, each AC value limited to -1023..1023
// (the most the AC tables can code; the DC value is not limited). Returns
// the bits of the non-zero results, bit i for natural position i.
uint64_t QuantisePlain(const int16_t* coefficients, const QuantDivisors& divisors, int16_t* quantised);

#if defined(JPEG_WIDE_BUILT)
JPEG_WIDE_FUNCTION void ForwardDctSse2(const int16_t* samples, int16_t* coefficients);
JPEG_WIDE_FUNCTION uint64_t QuantiseSse2(const int16_t* coefficients, const QuantDivisors& divisors,
                                         int16_t* quantised);
#endif

inline void ForwardDct(const int16_t* samples, int16_t* coefficients) {
#if defined(JPEG_WIDE_AT_RUN_TIME)
  if (WideArithmeticInUse())
    ForwardDctSse2(samples, coefficients);
  else
    ForwardDctPlain(samples, coefficients);
#elif defined(JPEG_WIDE_BUILT)
  ForwardDctSse2(samples, coefficients);
#else
  ForwardDctPlain(samples, coefficients);
#endif
}

inline uint64_t Quantise(const int16_t* coefficients, const QuantDivisors& divisors, int16_t* quantised) {
#if defined(JPEG_WIDE_AT_RUN_TIME)
  return WideArithmeticInUse() ? QuantiseSse2(coefficients, divisors, quantised)
                               : QuantisePlain(coefficients, divisors, quantised);
#elif defined(JPEG_WIDE_BUILT)
  return QuantiseSse2(coefficients, divisors, quantised);
#else
  return QuantisePlain(coefficients, divisors, quantised);
#endif
}

}  // namespace jpeg

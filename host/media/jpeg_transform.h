// The JPEG encoder's arithmetic on one 8x8 block: the fast integer forward
// DCT and quantisation. Each comes plain and, where the compiler targets SSE2
// (always on x86-64), eight lanes wide; both give the same integers for every
// block of 8-bit samples, and ForwardDct and Quantise pick the wide one when
// it is built.
#pragma once

#include <cstdint>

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

#if defined(__SSE2__)
void ForwardDctSse2(const int16_t* samples, int16_t* coefficients);
uint64_t QuantiseSse2(const int16_t* coefficients, const QuantDivisors& divisors, int16_t* quantised);
#endif

inline void ForwardDct(const int16_t* samples, int16_t* coefficients) {
#if defined(__SSE2__)
  ForwardDctSse2(samples, coefficients);
#else
  ForwardDctPlain(samples, coefficients);
#endif
}

inline uint64_t Quantise(const int16_t* coefficients, const QuantDivisors& divisors, int16_t* quantised) {
#if defined(__SSE2__)
  return QuantiseSse2(coefficients, divisors, quantised);
#else
  return QuantisePlain(coefficients, divisors, quantised);
#endif
}

}  // namespace jpeg

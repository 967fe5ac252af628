// The run-time choice of the SSE2 block arithmetic in 32-bit x86 builds: the
// wide code is what the encoder runs on a processor with SSE2, and each wide
// entry point gives the plain results when called on a stack aligned to only
// 4 bytes, as 32-bit Windows code may call it.
#include "host/media/jpeg_wide.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "host/media/jpeg_colour.h"
#include "host/media/jpeg_transform.h"

#if defined(JPEG_WIDE_AT_RUN_TIME)

namespace {

// Each ctest run of a test is a process of its own, so nothing has forced a
// path before this test.
TEST(JpegWide, ChosenExactlyWhereTheProcessorHasSse2) {
  EXPECT_EQ(jpeg::WideArithmeticInUse(), jpeg::ProcessorHasSse2());
  EXPECT_FALSE(jpeg::UseWideArithmetic(false));
  EXPECT_FALSE(jpeg::WideArithmeticInUse());
  EXPECT_EQ(jpeg::UseWideArithmetic(true), jpeg::ProcessorHasSse2());
  EXPECT_EQ(jpeg::WideArithmeticInUse(), jpeg::ProcessorHasSse2());
}

// fn(a, b, c) called with the stack pointer `offset` bytes below a 16-byte
// boundary at the call, where the compiler's own calls keep it on one.
struct MisalignedCall {
  void (*fn)(const void*, const void*, void*);
  const void* a;
  const void* b;
  void* c;
  uint32_t offset;
};

void CallMisaligned(const MisalignedCall& call) {
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "andl $-16, %%esp\n\t"
      "subl 16(%%edi), %%esp\n\t"
      "subl $16, %%esp\n\t"
      "movl 4(%%edi), %%eax\n\t"
      "movl %%eax, (%%esp)\n\t"
      "movl 8(%%edi), %%eax\n\t"
      "movl %%eax, 4(%%esp)\n\t"
      "movl 12(%%edi), %%eax\n\t"
      "movl %%eax, 8(%%esp)\n\t"
      "call *(%%edi)\n\t"
      "movl %%esi, %%esp\n\t"
      :
      : "D"(&call)
      // This file is not compiled for SSE2, so no value of it lives in the
      // registers the wide code uses.
      : "eax", "ecx", "edx", "esi", "memory", "cc");
}

// Plain functions between the call and the wide code pass the stack on as
// they find it.
void Dct(const void* samples, const void*, void* coefficients) {
  jpeg::ForwardDctSse2(static_cast<const int16_t*>(samples), static_cast<int16_t*>(coefficients));
}
void Quantise(const void* coefficients, const void* divisors, void* quantised) {
  jpeg::QuantiseSse2(static_cast<const int16_t*>(coefficients), *static_cast<const jpeg::QuantDivisors*>(divisors),
                     static_cast<int16_t*>(quantised));
}
void Convert(const void* rows, const void*, void* blocks) {
  jpeg::ConvertUnitSse2(static_cast<const uint8_t* const*>(rows), static_cast<int16_t(*)[64]>(blocks));
}

TEST(JpegWide, WideCodeRunsOnAStackAlignedToOnlyFourBytes) {
  if (!jpeg::ProcessorHasSse2()) GTEST_SKIP() << "no SSE2";
  uint8_t pixels[16][48];
  const uint8_t* rows[16];
  uint32_t state = 3;
  for (int r = 0; r < 16; ++r) {
    for (uint8_t& p : pixels[r]) p = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    rows[r] = pixels[r];
  }
  uint16_t table[64];
  for (int i = 0; i < 64; ++i) table[i] = static_cast<uint16_t>(1 + 3 * i);
  const jpeg::QuantDivisors divisors = jpeg::MakeQuantDivisors(table);

  int16_t plainBlocks[6][64], plainCoefficients[64], plainQuantised[64];
  jpeg::ConvertUnitPlain(rows, plainBlocks);
  jpeg::ForwardDctPlain(plainBlocks[0], plainCoefficients);
  jpeg::QuantisePlain(plainCoefficients, divisors, plainQuantised);

  for (uint32_t offset : {0u, 4u, 8u, 12u}) {
    SCOPED_TRACE(offset);
    int16_t blocks[6][64] = {}, coefficients[64] = {}, quantised[64] = {};
    CallMisaligned({Convert, rows, nullptr, blocks, offset});
    EXPECT_EQ(std::memcmp(blocks, plainBlocks, sizeof blocks), 0);
    CallMisaligned({Dct, plainBlocks[0], nullptr, coefficients, offset});
    EXPECT_EQ(std::memcmp(coefficients, plainCoefficients, sizeof coefficients), 0);
    CallMisaligned({Quantise, plainCoefficients, &divisors, quantised, offset});
    EXPECT_EQ(std::memcmp(quantised, plainQuantised, sizeof quantised), 0);
  }
}

}  // namespace

#endif

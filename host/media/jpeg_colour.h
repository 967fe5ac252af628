// The JPEG encoder's colour conversion of one 16x16 unit into its six
// blocks: luminance of every pixel, chroma of the top-left pixel of each
// 2x2 group, with the fixed-point formulas of the Independent JPEG Group's
// library. Plain, and with SSE2 (see jpeg_wide.h for when that is built and
// chosen); both give the same samples, and ConvertUnit calls the chosen one.
#pragma once

#include <cstdint>

#include "host/media/jpeg_wide.h"

namespace jpeg {

// rows[r]: the 16 pixels (blue, green, red) of the unit's row r, the top row
// first. blocks: Y top-left, top-right, bottom-left, bottom-right, then Cb
// and Cr, each 64 level-shifted samples (-128..127) row by row.
void ConvertUnitPlain(const uint8_t* const rows[16], int16_t blocks[6][64]);

#if defined(JPEG_WIDE_BUILT)
JPEG_WIDE_FUNCTION void ConvertUnitSse2(const uint8_t* const rows[16], int16_t blocks[6][64]);
#endif

inline void ConvertUnit(const uint8_t* const rows[16], int16_t blocks[6][64]) {
#if defined(JPEG_WIDE_AT_RUN_TIME)
  if (WideArithmeticInUse())
    ConvertUnitSse2(rows, blocks);
  else
    ConvertUnitPlain(rows, blocks);
#elif defined(JPEG_WIDE_BUILT)
  ConvertUnitSse2(rows, blocks);
#else
  ConvertUnitPlain(rows, blocks);
#endif
}

}  // namespace jpeg

// The JPEG encoder's colour conversion of one 16x16 unit into its six
// blocks: luminance of every pixel, chroma of the top-left pixel of each
// 2x2 group, with the fixed-point formulas of the Independent JPEG Group's
// library. Plain, and with SSE2 where the compiler targets it; both give
// the same samples, and ConvertUnit picks the wide one when it is built.
#pragma once

#include <cstdint>

namespace jpeg {

// rows[r]: the 16 pixels (blue, green, red) of the unit's row r, the top row
// first. blocks: Y top-left, top-right, bottom-left, bottom-right, then Cb
// and Cr, each 64 level-shifted samples (-128..127) row by row.
void ConvertUnitPlain(const uint8_t* const rows[16], int16_t blocks[6][64]);

#if defined(__SSE2__)
void ConvertUnitSse2(const uint8_t* const rows[16], int16_t blocks[6][64]);
#endif

inline void ConvertUnit(const uint8_t* const rows[16], int16_t blocks[6][64]) {
#if defined(__SSE2__)
  ConvertUnitSse2(rows, blocks);
#else
  ConvertUnitPlain(rows, blocks);
#endif
}

}  // namespace jpeg

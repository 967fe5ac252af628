// Device-independent bitmaps as the clipboard holds them (header, colour
// table or masks, pixel rows, all in one block) turned into the 24-bit
// bottom-up rows the JPEG encoder takes. Every size in the header is checked
// against the block before a byte of it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Bottom-up rows of blue, green, red, each padded to a multiple of 4 bytes.
struct Bitmap24 {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rows;
};

// Bytes of one 24-bit row of width pixels; 0 when that does not fit size_t.
size_t Bitmap24RowSize(int width);
// A white picture of that size, as drawing starts from; nothing when it does
// not fit in memory.
std::optional<Bitmap24> WhiteBitmap24(int width, int height);

// 1, 4, 8, 16, 24 and 32 bits, uncompressed, run-length coded (4 and 8
// bits) or with colour masks (16 and 32 bits), stored bottom-up or top-down. Nothing for a block that is too short
// for what its header announces, another format, a size the encoder cannot
// take (above 65535 pixels a side) or a picture that does not fit in memory.
std::optional<Bitmap24> DibTo24Bit(std::span<const uint8_t> block);

// Conversion of clipboard bitmaps to 24 bits without the system's drawing
// calls, so every depth converts the same way on every build and a damaged
// header can be refused before anything is read.
#include "host/media/device_independent_bitmap.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr uint32_t kInfoHeaderSize = 40;       // the header the clipboard format is defined with
constexpr uint32_t kMaskedHeaderSize = 52;     // from here on the masks are part of the header
constexpr uint32_t kUncompressed = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr int kLargestSide = 65535;            // what a JPEG frame header can carry
constexpr uint64_t kPixelsPerCodeByte = 256;   // twice what run-length codes can reach

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// One channel of a masked pixel, scaled to 8 bits.
class Channel {
 public:
  explicit Channel(uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    while (!(mask & 1)) mask >>= 1, ++shift_;
    while (mask & 1) mask >>= 1, ++bits_;
  }
  uint8_t operator()(uint32_t pixel) const {
    if (bits_ == 0) return 0;
    uint32_t v = (pixel & mask_) >> shift_;
    if (bits_ >= 8) return static_cast<uint8_t>(v >> (bits_ - 8));
    // Repeating the bits gives full white for the largest value.
    uint32_t out = 0;
    int filled = 0;
    while (filled < 8) {
      out = out << bits_ | v;
      filled += bits_;
    }
    return static_cast<uint8_t>(out >> (filled - 8));
  }

 private:
  uint32_t mask_;
  int shift_ = 0;
  int bits_ = 0;
};

// Run-length coded rows (8 or 4 bits an index), bottom-up. Pixels the codes
// never reach keep the first colour of the table, and a code that runs past
// the data or the picture ends there.
void DecodeRunLengths(const uint8_t* codes, size_t size, int bits, const uint8_t* palette, uint64_t paletteEntries,
                      Bitmap24& out) {
  const size_t rowSize = Bitmap24RowSize(out.width);
  auto put = [&](int x, int y, uint32_t index) {
    if (x >= out.width || y >= out.height) return;
    uint8_t* pixel = out.rows.data() + rowSize * static_cast<size_t>(y) + static_cast<size_t>(x) * 3;
    if (index < paletteEntries) {
      const uint8_t* entry = palette + index * 4;
      pixel[0] = entry[0], pixel[1] = entry[1], pixel[2] = entry[2];
    } else {
      pixel[0] = pixel[1] = pixel[2] = 0;
    }
  };
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) put(x, y, 0);
  // The index of the n-th pixel of a byte: the byte itself, or its nibbles high first.
  auto indexOf = [bits](uint8_t byte, int n) -> uint32_t { return bits == 8 ? byte : n % 2 == 0 ? byte >> 4 : byte & 15; };
  size_t at = 0;
  int x = 0, y = 0;
  while (at + 1 < size && y < out.height) {
    const uint8_t count = codes[at], value = codes[at + 1];
    at += 2;
    // x stops at the right edge, so no run of codes can make it overflow.
    if (count > 0) {
      for (int n = 0; n < count; ++n) put(x + n, y, indexOf(value, n));
      x = std::min(x + count, out.width);
    } else if (value == 0) {
      x = 0, ++y;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      if (at + 1 >= size) return;
      x = std::min(x + codes[at], out.width), y += codes[at + 1];
      at += 2;
    } else {
      // Literal pixels, their bytes padded to a 16-bit boundary.
      const size_t bytes = bits == 8 ? value : (value + 1u) / 2;
      if (at + bytes > size) return;
      for (int n = 0; n < value; ++n) put(x + n, y, indexOf(codes[at + (bits == 8 ? n : n / 2)], n));
      x = std::min(x + value, out.width);
      at += (bytes + 1) & ~static_cast<size_t>(1);
    }
  }
}

}  // namespace

size_t Bitmap24RowSize(int width) {
  if (width <= 0) return 0;
  uint64_t size = (static_cast<uint64_t>(width) * 3 + 3) / 4 * 4;
  return size > std::numeric_limits<size_t>::max() ? 0 : static_cast<size_t>(size);
}

std::optional<Bitmap24> WhiteBitmap24(int width, int height) {
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return std::nullopt;
  const uint64_t total = static_cast<uint64_t>(Bitmap24RowSize(width)) * static_cast<uint64_t>(height);
  if (total > std::numeric_limits<size_t>::max() / 2) return std::nullopt;
  Bitmap24 bitmap;
  bitmap.width = width;
  bitmap.height = height;
  try {
    bitmap.rows.assign(static_cast<size_t>(total), 0xFF);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return bitmap;
}

std::optional<Bitmap24> DibTo24Bit(std::span<const uint8_t> block) {
  if (block.size() < kInfoHeaderSize) return std::nullopt;
  const uint8_t* header = block.data();
  const uint32_t headerSize = U32(header);
  if (headerSize < kInfoHeaderSize || headerSize > block.size()) return std::nullopt;
  const int32_t width = static_cast<int32_t>(U32(header + 4));
  const int32_t signedHeight = static_cast<int32_t>(U32(header + 8));
  const uint16_t bitCount = U16(header + 14);
  const uint32_t compression = U32(header + 16);
  const uint32_t colourCount = U32(header + 32);
  if (width <= 0 || width > kLargestSide || signedHeight == 0 || signedHeight < -kLargestSide ||
      signedHeight > kLargestSide)
    return std::nullopt;
  const bool topDown = signedHeight < 0;
  const int height = topDown ? -signedHeight : signedHeight;
  const bool runLengths = (bitCount == 8 && compression == kRle8) || (bitCount == 4 && compression == kRle4);
  // Run-length coded bitmaps are bottom-up only.
  if (runLengths && topDown) return std::nullopt;
  switch (bitCount) {
    case 1: case 4: case 8: case 24:
      if (compression != kUncompressed && !runLengths) return std::nullopt;
      break;
    case 16: case 32:
      if (compression != kUncompressed && compression != kBitFields) return std::nullopt;
      break;
    default:
      return std::nullopt;
  }

  // The colour table (or masks) sits between the header and the rows.
  uint64_t tableEntries;
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};  // 16 bits uncompressed: 5 bits each
  if (bitCount == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  if (bitCount <= 8) {
    tableEntries = colourCount != 0 ? colourCount : 1u << bitCount;
  } else if (compression == kBitFields) {
    if (headerSize >= kMaskedHeaderSize) {
      tableEntries = 0;
      for (int i = 0; i < 3; ++i) masks[i] = U32(header + 40 + 4 * i);
    } else {
      tableEntries = 3;
      if (block.size() < headerSize + 12u) return std::nullopt;
      for (int i = 0; i < 3; ++i) masks[i] = U32(header + headerSize + 4 * i);
    }
  } else {
    tableEntries = colourCount;
  }
  const uint64_t pixelOffset = headerSize + tableEntries * 4;
  const uint8_t* palette = header + headerSize;
  // Indices past the table stay black rather than reading past it.
  const uint64_t paletteEntries = bitCount <= 8 ? std::min<uint64_t>(tableEntries, 1u << bitCount) : 0;
  if (runLengths) {
    if (pixelOffset > block.size()) return std::nullopt;
    // A code covers at most 255 pixels in two bytes; a picture far larger
    // than its codes can cover is a few bytes asking for gigabytes.
    const uint64_t codeBytes = block.size() - pixelOffset;
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kPixelsPerCodeByte * codeBytes)
      return std::nullopt;
    std::optional<Bitmap24> out = WhiteBitmap24(width, height);
    if (out)
      DecodeRunLengths(block.data() + pixelOffset, block.size() - static_cast<size_t>(pixelOffset), bitCount, palette,
                       paletteEntries, *out);
    return out;
  }
  const uint64_t sourceRowSize = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
  if (pixelOffset > block.size() || sourceRowSize * static_cast<uint64_t>(height) > block.size() - pixelOffset)
    return std::nullopt;

  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);

  std::optional<Bitmap24> out = WhiteBitmap24(width, height);
  if (!out) return std::nullopt;
  const size_t rowSize = Bitmap24RowSize(width);
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = block.data() + pixelOffset + sourceRowSize * static_cast<uint64_t>(y);
    const int targetRow = topDown ? height - 1 - y : y;
    uint8_t* target = out->rows.data() + rowSize * static_cast<size_t>(targetRow);
    std::fill(target + static_cast<size_t>(width) * 3, target + rowSize, 0);
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = target + static_cast<size_t>(x) * 3;
      switch (bitCount) {
        case 1: case 4: case 8: {
          const int perByte = 8 / bitCount;
          const uint8_t byte = source[x / perByte];
          const int shift = 8 - bitCount * (x % perByte + 1);
          const uint32_t index = (byte >> shift) & ((1u << bitCount) - 1);
          if (index < paletteEntries) {
            const uint8_t* entry = palette + index * 4;
            pixel[0] = entry[0], pixel[1] = entry[1], pixel[2] = entry[2];
          } else {
            pixel[0] = pixel[1] = pixel[2] = 0;
          }
          break;
        }
        case 24:
          pixel[0] = source[x * 3], pixel[1] = source[x * 3 + 1], pixel[2] = source[x * 3 + 2];
          break;
        case 16: case 32: {
          const uint32_t value = bitCount == 16 ? U16(source + x * 2) : U32(source + x * 4);
          pixel[0] = blue(value), pixel[1] = green(value), pixel[2] = red(value);
          break;
        }
      }
    }
  }
  return out;
}

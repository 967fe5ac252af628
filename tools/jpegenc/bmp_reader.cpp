// BMP file header, then one of the info headers (the 12-byte core header or
// a 40-byte or longer one), then rows at the header's offset; a negative
// height stores the rows top-down.
#include "tools/jpegenc/bmp_reader.h"

#include <cstring>
#include <new>

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool Fail(std::string* error, const std::string& text) {
  *error = text;
  return false;
}

}  // namespace

size_t BmpRowSize(int width) { return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3); }

bool ReadBmp(std::FILE* file, BmpPicture* picture, std::string* error) {
  uint8_t header[14 + 40];
  if (std::fread(header, 1, 18, file) != 18 || header[0] != 'B' || header[1] != 'M')
    return Fail(error, "not a BMP file");
  const uint32_t pixelOffset = Le32(header + 10);
  const uint32_t infoSize = Le32(header + 14);
  size_t consumed = 18;
  int64_t width, height;
  unsigned planes, bitCount;
  uint32_t compression = 0;
  if (infoSize == 12) {
    if (std::fread(header + 18, 1, 8, file) != 8) return Fail(error, "the BMP header is truncated");
    consumed += 8;
    width = Le16(header + 18);
    height = Le16(header + 20);
    planes = Le16(header + 22);
    bitCount = Le16(header + 24);
  } else if (infoSize >= 40) {
    if (std::fread(header + 18, 1, 36, file) != 36) return Fail(error, "the BMP header is truncated");
    consumed += 36;
    width = static_cast<int32_t>(Le32(header + 18));
    height = static_cast<int32_t>(Le32(header + 22));
    planes = Le16(header + 26);
    bitCount = Le16(header + 28);
    compression = Le32(header + 30);
  } else {
    return Fail(error, "unknown BMP header (" + std::to_string(infoSize) + " bytes)");
  }
  if (planes != 1) return Fail(error, "not a BMP file (planes " + std::to_string(planes) + ")");
  if (bitCount != 24)
    return Fail(error, "a BMP of " + std::to_string(bitCount) + " bits per pixel; only 24-bit pictures can be encoded");
  if (compression != 0) return Fail(error, "a compressed BMP; only uncompressed 24-bit pictures can be encoded");
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width < 1 || width > 0xFFFF || height < 1 || height > 0xFFFF)
    return Fail(error, "picture size " + std::to_string(width) + " x " + std::to_string(height) +
                           " out of range (1 to 65535 pixels each way)");
  if (pixelOffset < 14 + infoSize) return Fail(error, "the BMP pixel offset points into its header");

  picture->width = static_cast<int>(width);
  picture->height = static_cast<int>(height);
  const size_t rowSize = BmpRowSize(picture->width);
  picture->pixels.reset(new (std::nothrow) uint8_t[rowSize * static_cast<size_t>(height)]);
  if (!picture->pixels) return Fail(error, "not enough memory for the picture");

  // Skip the rest of a longer info header and whatever lies before the
  // pixels by reading it, so pipes work as well as files.
  uint8_t skip[256];
  for (size_t left = pixelOffset - consumed; left > 0;) {
    const size_t n = left < sizeof skip ? left : sizeof skip;
    if (std::fread(skip, 1, n, file) != n) return Fail(error, "the BMP file ends before its pixels");
    left -= n;
  }
  // Bottom-up rows are the encoder's layout already: one read takes them
  // all. Top-down rows go in one by one from the end.
  const size_t rows = static_cast<size_t>(height);
  if (!topDown) {
    const size_t got = std::fread(picture->pixels.get(), 1, rowSize * rows, file);
    if (got != rowSize * rows)
      return Fail(error, "the BMP file ends at pixel row " + std::to_string(got / rowSize) + " of " +
                             std::to_string(rows));
    return true;
  }
  for (size_t row = 0; row < rows; ++row) {
    if (std::fread(picture->pixels.get() + (rows - 1 - row) * rowSize, 1, rowSize, file) != rowSize)
      return Fail(error, "the BMP file ends at pixel row " + std::to_string(row) + " of " + std::to_string(rows));
  }
  return true;
}

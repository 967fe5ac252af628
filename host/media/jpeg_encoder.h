// Baseline JPEG encoder for the pictures the authoring program converts and
// pastes: JFIF 1.01, 4:2:0 by sampling, the standard tables scaled by one
// quality, the fast integer DCT. Equal input gives equal bytes on every build.
#pragma once

#include <cstddef>
#include <cstdint>

class CJpegEncoder {
 public:
  explicit CJpegEncoder(int quality);  // clamped 1..100, 0 counts as 1

  // pixels: bottom-up 24-bit BGR rows padded to 4 bytes. Writes the whole JFIF
  // image into out[0..capacity) and sets length. False (length untouched) when
  // pixels/out is null, size not positive or above 65535, or capacity too
  // small — never writes past out + capacity.
  bool Encode(const uint8_t* pixels, uint8_t* out, size_t capacity, int width, int height, size_t* length);

 private:
  struct HuffmanTable {
    uint8_t counts[16];
    const uint8_t* values;
    int valueCount;
    // Per symbol its code shifted left by the number of value bits that
    // follow it (the symbol's low four bits), and the length of both, so
    // that a symbol and its value go out as one write. Length 0: no code.
    struct Code {
      uint32_t bits;
      uint32_t length;
    } codes[256];
  };

  uint8_t quant_[2][64];      // natural order
  uint16_t divisors_[2][64];  // natural order
  HuffmanTable dcLuma_, acLuma_, dcChroma_, acChroma_;
};

// A capacity that always fits the image of width x height at any quality
// (headers alone take over 600 bytes, more than a tiny picture's raw size).
// Saturates at SIZE_MAX where size_t cannot count that far.
size_t JpegCapacityFor(int width, int height);

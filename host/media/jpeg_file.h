// A 24-bit picture encoded as a JPEG and written to a file: the encoder first
// gets a buffer of half the raw pixels' size, and only a picture that does not
// fit (noise at the finest quantisers) is encoded again into one that always
// fits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/core/host_files.h"

struct EncodedJpeg {
  std::unique_ptr<uint8_t[]> bytes;
  size_t length = 0;
};

// The first buffer's size: half the raw pixels plus the headers and one unit,
// never more than JpegCapacityFor.
size_t JpegFirstTryCapacity(int width, int height);

// pixels: bottom-up 24-bit BGR rows padded to 4 bytes, width x height.
// Nothing when the sizes are not 1..65535 or no buffer could be had.
std::optional<EncodedJpeg> EncodeJpeg(const uint8_t* pixels, int width, int height, int quality);

// Encodes and writes target whole, replacing an existing file only once the
// new one is complete (through ReplacingWriter). False when the picture could
// not be encoded or the file not written; an existing target then keeps its
// contents, and a new one is not left behind.
bool WriteJpegFile(HostFiles& files, const std::string& target, const uint8_t* pixels, int width, int height,
                   int quality);

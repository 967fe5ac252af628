// JPEG encoder with fuzzer-chosen width, height, quality, buffer size and
// pixels: it must never write past the buffer (ASan and a guard region
// watch), and a true result must be a whole file, FF D8 to FF D9, that fits.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/media/jpeg_encoder.h"

namespace {

constexpr size_t kGuard = 32;
constexpr uint8_t kGuardByte = 0xA5;

int Signed16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  // Sizes mostly small so that runs are fast; the signed values also give
  // 0 and negative sizes. Width x height stays within a few hundred kB.
  int width = Signed16(data) % 300;
  int height = Signed16(data + 2) % 300;
  const int quality = static_cast<int8_t>(data[4]) * 2;  // -256..254: clamping too
  const unsigned capacityChoice = data[5] | data[6] << 8;
  const bool nullPixels = data[7] == 0xFE;
  data += 8;
  size -= 8;

  const int rows = height > 0 ? height : 1;
  const size_t stride = ((width > 0 ? static_cast<size_t>(width) : 1) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> pixels(stride * static_cast<size_t>(rows));
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = size ? data[i % size] : static_cast<uint8_t>(i * 31);

  const size_t full = JpegCapacityFor(width, height);
  // Half the runs get the full capacity, the rest a share of it down to 0.
  const size_t capacity = capacityChoice & 0x8000 ? full : full / 4 * (capacityChoice & 0x7FFF) / 0x7FFF;
  std::vector<uint8_t> out(capacity + kGuard, kGuardByte);

  CJpegEncoder encoder(quality);
  size_t length = 0xDEAD;
  const bool ok = encoder.Encode(nullPixels ? nullptr : pixels.data(), out.data(), capacity, width, height, &length);
  for (size_t i = capacity; i < out.size(); ++i)
    if (out[i] != kGuardByte) std::abort();
  if (ok) {
    if (width <= 0 || height <= 0 || nullPixels) std::abort();
    if (length < 4 || length > capacity) std::abort();
    if (out[0] != 0xFF || out[1] != 0xD8 || out[length - 2] != 0xFF || out[length - 1] != 0xD9) std::abort();
  } else {
    if (length != 0xDEAD) std::abort();
    // The worst-case capacity is always enough.
    if (capacity == full && width > 0 && height > 0 && !nullPixels) std::abort();
  }
  return 0;
}

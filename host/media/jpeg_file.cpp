// Two-step JPEG encoding and the file it goes to. The buffer is never zero
// filled: the encoder writes every byte it reports, and a large picture in a
// 32-bit process should not touch more memory than its JPEG needs.
#include "host/media/jpeg_file.h"

#include <limits>
#include <new>
#include <string_view>

#include "host/core/replacing_writer.h"
#include "host/media/jpeg_encoder.h"

namespace {

constexpr int kMaxSide = 0xFFFF;  // the frame header's 16-bit sizes

std::optional<EncodedJpeg> EncodeInto(CJpegEncoder& encoder, const uint8_t* pixels, int width, int height,
                                      size_t capacity) {
  EncodedJpeg result;
  result.bytes.reset(new (std::nothrow) uint8_t[capacity]);
  if (!result.bytes) return std::nullopt;
  if (!encoder.Encode(pixels, result.bytes.get(), capacity, width, height, &result.length)) return std::nullopt;
  return result;
}

}  // namespace

size_t JpegFirstTryCapacity(int width, int height) {
  if (width <= 0 || height <= 0) return JpegCapacityFor(width, height);
  const uint64_t raw = ((static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3}) * static_cast<uint64_t>(height);
  // At quality 90 photos take a tenth to a third of their raw size and even
  // noise under a half; only finer quantisers on noise need more.
  // JpegCapacityFor(1, 1) is the headers, the trailer and one unit, which a
  // tiny picture's share alone could not hold.
  const uint64_t total = raw / 2 + JpegCapacityFor(1, 1);
  const size_t bound = JpegCapacityFor(width, height);
  return total < bound ? static_cast<size_t>(total) : bound;
}

std::optional<EncodedJpeg> EncodeJpeg(const uint8_t* pixels, int width, int height, int quality) {
  if (!pixels || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
  CJpegEncoder encoder(quality);
  const size_t first = JpegFirstTryCapacity(width, height);
  if (std::optional<EncodedJpeg> encoded = EncodeInto(encoder, pixels, width, height, first)) return encoded;
  // Too small (or not to be had); the bound always fits, so one more try.
  const size_t bound = JpegCapacityFor(width, height);
  if (bound <= first || bound == std::numeric_limits<size_t>::max()) return std::nullopt;
  return EncodeInto(encoder, pixels, width, height, bound);
}

bool WriteJpegFile(HostFiles& files, const std::string& target, const uint8_t* pixels, int width, int height,
                   int quality) {
  std::optional<EncodedJpeg> jpeg = EncodeJpeg(pixels, width, height, quality);
  if (!jpeg) return false;
  // The old picture goes only once the new one is whole: a lecture that
  // shows it keeps a picture when the disk fills, and a truncated JPEG taken
  // for a converted one would break the lecture later.
  ReplacingWriter writer(files, target);
  return writer.Open() &&
         writer.Write(std::string_view(reinterpret_cast<const char*>(jpeg->bytes.get()), jpeg->length)) &&
         writer.Commit();
}

// jpegenc IN.bmp OUT.jpg [QUALITY]: encodes a 24-bit BMP with the authoring
// program's JPEG encoder (quality 90 unless given). The JPEG is written under
// a temporary name and renamed, so a failed run never leaves half a file.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "host/media/jpeg_encoder.h"
#include "tools/jpegenc/bmp_reader.h"

namespace {

int Fail(const std::string& text) {
  std::fprintf(stderr, "jpegenc: %s\n", text.c_str());
  return 1;
}

bool ParseQuality(const char* text, int* quality) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > 100) return false;
  *quality = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int quality = 90;
  if (argc < 3 || argc > 4 || (argc == 4 && !ParseQuality(argv[3], &quality))) {
    std::fprintf(stderr, "usage: jpegenc IN.bmp OUT.jpg [QUALITY 1-100, default 90]\n");
    return 2;
  }
  const std::string inPath = argv[1], outPath = argv[2];

  BmpPicture picture;
  {
    std::FILE* in = std::fopen(inPath.c_str(), "rb");
    if (!in) return Fail("cannot open " + inPath);
    // Top-down rows are read one at a time; a large buffer keeps that to a
    // few system calls.
    std::setvbuf(in, nullptr, _IOFBF, 1 << 20);
    std::string error;
    const bool read = ReadBmp(in, &picture, &error);
    std::fclose(in);
    if (!read) return Fail(inPath + ": " + error);
  }

  // Pages of the worst-case buffer that the JPEG does not reach are never
  // touched, so they cost address space only.
  const size_t capacity = JpegCapacityFor(picture.width, picture.height);
  std::unique_ptr<uint8_t[]> jpeg(new (std::nothrow) uint8_t[capacity]);
  if (!jpeg) return Fail("not enough memory for the JPEG of " + inPath);
  size_t length = 0;
  CJpegEncoder encoder(quality);
  if (!encoder.Encode(picture.pixels.get(), jpeg.get(), capacity, picture.width, picture.height, &length))
    return Fail("cannot encode " + inPath);
  picture.pixels.reset();

  const std::string temporary = outPath + ".jpegenc-tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return Fail("cannot create " + temporary);
  const bool written = std::fwrite(jpeg.get(), 1, length, out) == length;
  const bool closed = std::fclose(out) == 0;
  std::error_code code;
  if (!written || !closed) {
    std::filesystem::remove(temporary, code);
    return Fail("cannot write " + temporary);
  }
  std::filesystem::rename(temporary, outPath, code);
  if (code) {
    std::filesystem::remove(temporary, code);
    return Fail("cannot replace " + outPath + ": " + code.message());
  }
  return 0;
}

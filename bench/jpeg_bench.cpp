// JPEG benchmark: our encoder against libjpeg-turbo's cjpeg at quality 90 on
// a generated photo-like and screenshot-like picture of several megapixels,
// best of several runs, time (in-process against the library with cjpeg's
// settings, and jpegenc against cjpeg as programs) and size as ratios.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/media/jpeg_encoder.h"

#ifdef ZELK_BENCH_LIBJPEG
#include <jpeglib.h>
#endif

namespace fs = std::filesystem;

namespace {

// Rounds per picture. Only the shortest time of each side is kept, so a slow round does no harm.
constexpr int kRuns = 9;

struct Picture {
  int width, height;
  size_t stride;
  std::vector<uint8_t> pixels;  // bottom-up BGR rows, as a BMP stores them

  // The stride is rounded up to a multiple of 4, as BMP rows must be: w = 2 gives 6 bytes of
  // pixels and a stride of 8. Members are initialised in the order declared, so stride must stay
  // before pixels, whose size uses it.
  Picture(int w, int h) : width(w), height(h), stride((size_t(w) * 3 + 3) & ~size_t(3)), pixels(stride * size_t(h)) {}
  // y counts from the top while memory starts with the bottom row, so y = 0 is the last row
  // stored. x and y must lie inside the picture.
  uint8_t* at(int x, int y) { return &pixels[size_t(height - 1 - y) * stride + size_t(x) * 3]; }
  const uint8_t* at(int x, int y) const { return &pixels[size_t(height - 1 - y) * stride + size_t(x) * 3]; }
  // Takes ints so that sums beyond a byte are clamped, not wrapped: a bright cloud can bring blue
  // to about 400, which is stored as 255.
  void set(int x, int y, int b, int g, int r) {
    uint8_t* p = at(x, y);
    p[0] = uint8_t(std::clamp(b, 0, 255));
    p[1] = uint8_t(std::clamp(g, 0, 255));
    p[2] = uint8_t(std::clamp(r, 0, 255));
  }
};

// Repeatable, with no state, so each run of the bench draws the same pictures. Unsigned overflow
// wraps by definition, and the mixing relies on it.
uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  return x ^ (x >> 16);
}

// Smooth value noise: a lattice of random values, bilinearly blended.
double ValueNoise(double x, double y, uint32_t seed) {
  const int xi = int(std::floor(x)), yi = int(std::floor(y));
  const double fx = x - xi, fy = y - yi;
  // A lattice corner's value, 0 to 1, depends only on its coordinates and the seed, so
  // neighbouring cells agree on their shared edge and the noise has no seams.
  auto v = [&](int a, int b) { return double(Hash(uint32_t(a) * 73856093u ^ uint32_t(b) * 19349663u ^ seed) & 0xFFFF) / 65535.0; };
  // Smoothstep weights: 0, 0.25, 0.5 and 1 become 0, 0.156, 0.5 and 1. The slope is zero at both
  // ends, which hides the lattice lines that a plain linear blend would show.
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = v(xi, yi) + (v(xi + 1, yi) - v(xi, yi)) * sx;
  const double bottom = v(xi, yi + 1) + (v(xi + 1, yi + 1) - v(xi, yi + 1)) * sx;
  return top + (bottom - top) * sy;
}

// Sky, hills with texture at several scales, and sensor grain.
Picture PhotoLike(int w, int h) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double texture = 0, scale = 1;
      // Five octaves with cells of 240, 120, 60, 30 and 15 pixels, weighted 1 down to 1/16, so
      // texture stays within 0 to 1.9375.
      for (int octave = 0; octave < 5; ++octave, scale *= 0.5)
        texture += scale * ValueNoise(x / (240.0 * scale), y / (240.0 * scale), 11u + octave);
      // Depends on x alone and lies between 0.35 and 0.63 of the height, so it is above zero and
      // can divide y below.
      const double horizon = h * (0.45 + 0.1 * std::sin(x / 300.0) + 0.08 * ValueNoise(x / 150.0, 0, 3));
      // -3 to 3, added alike to all three channels: the grain changes brightness, not hue.
      const int grain = int(Hash(uint32_t(y) * 40503u + uint32_t(x)) % 7) - 3;
      if (y < horizon) {
        const double t = y / horizon;
        // Clouds appear only where the texture exceeds 1; the rest of the sky keeps its plain
        // gradient.
        const double cloud = std::max(0.0, texture - 1.0) * 180;
        p.set(x, y, int(235 - 60 * t + cloud) + grain, int(180 - 40 * t + cloud) + grain, int(110 + 30 * t + cloud) + grain);
      } else {
        const double shade = 0.6 + 0.4 * texture / 1.9;
        p.set(x, y, int(50 * shade) + grain, int(140 * shade + 20 * std::sin(x / 9.0) * texture) + grain,
              int(90 * shade) + grain);
      }
    }
  return p;
}

// A desktop: flat background, windows with title bars, lines of text,
// buttons, and one window holding a photo.
Picture ScreenshotLike(int w, int h) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.set(x, y, 130 + y * 40 / h, 90, 40);
  const Picture photo = PhotoLike(640, 400);
  // Advanced by four draws per window, then constant while that window is painted, so that its
  // text stays the same from pixel to pixel.
  uint32_t seed = 1;
  for (int window = 0; window < 6; ++window) {
    // Windows are 500 to 1199 wide and 300 to 799 high. The picture must be larger than that both
    // ways, or the remainders taken for the position below would have a zero or wrapped divisor.
    const int ww = 500 + int(Hash(++seed) % 700), wh = 300 + int(Hash(++seed) % 500);
    const int wx = int(Hash(++seed) % uint32_t(w - ww)), wy = int(Hash(++seed) % uint32_t(h - wh));
    // Later windows paint over earlier ones, so the photo window, the last, is never covered.
    for (int y = wy; y < wy + wh; ++y)
      for (int x = wx; x < wx + ww; ++x) {
        const int lx = x - wx, ly = y - wy;
        if (ly < 28) {
          p.set(x, y, 200 - ly, 120 - ly, 60);
        } else if (window == 5 && lx >= 10 && ly >= 40 && lx < 650 && ly < 440) {
          const uint8_t* q = photo.at(lx - 10, ly - 40);
          p.set(x, y, q[0], q[1], q[2]);
        } else {
          int b = 250, g = 250, r = 250;
          // Text lines are 18 rows apart, with glyphs in rows 4 to 14 of each. Between the title
          // bar and row 40 the remainder is negative or the line number falsely 0, hence the ly >=
          // 40 test below.
          const int line = (ly - 40) / 18, inLine = (ly - 40) % 18;
          // The hash gives each line its own right margin, up to 199 pixels further in, for a
          // ragged edge.
          if (ly >= 40 && inLine >= 4 && inLine < 15 && lx > 12 && lx < ww - 40 - int(Hash(uint32_t(line) + seed) % 200)) {
            // glyphs: 7-pixel cells with a few dark strokes each
            const uint32_t glyph = Hash(uint32_t(lx / 7) * 131u + uint32_t(line) * 7919u + seed);
            const int cx = lx % 7, cy = inLine - 4;
            const bool space = glyph % 6 == 0;
            // Strokes lie on the cell's rows 0, 5 and 10 or columns 0 and 4, each switched by a
            // glyph bit; the highest index, 4 * 3 + 2 = 14, fits easily. Columns 5 and 6 stay
            // blank to part the letters.
            const bool stroke = (glyph >> (cx * 3 + cy % 3) & 1) && cx < 5 && (cy == 0 || cy == 5 || cy == 10 || cx == 0 || cx == 4);
            if (!space && stroke) b = g = r = 30;
          }
          // Tested after the text, so the button covers any glyphs beneath it.
          if (ly > wh - 40 && ly < wh - 12 && lx > ww - 200 && lx < ww - 110) {
            b = 215, g = 120, r = 0;  // button
          }
          p.set(x, y, b, g, r);
        }
      }
  }
  return p;
}

void WriteBmp(const Picture& p, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "jpeg_bench: cannot create %s\n", path.c_str());
    std::exit(1);
  }
  const uint32_t imageSize = uint32_t(p.pixels.size());
  uint8_t header[54] = {'B', 'M'};
  // Writes low byte first, as BMP wants, whatever the machine's own byte order.
  auto put32 = [&header](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = uint8_t(v >> (8 * i));
  };
  put32(2, 54 + imageSize);
  // Pixels start after the 14-byte file header and the 40-byte info header, 54 in all.
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(p.width));
  // A positive height means bottom-up rows, which is how Picture holds them, so the pixels go out
  // unchanged.
  put32(22, uint32_t(p.height));
  header[26] = 1;
  header[28] = 24;
  put32(34, imageSize);
  std::fwrite(header, 1, sizeof header, f);
  std::fwrite(p.pixels.data(), 1, p.pixels.size(), f);
  std::fclose(f);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

#ifdef ZELK_BENCH_LIBJPEG
// What cjpeg -quality 90 -baseline does with a BMP, in memory: the default
// settings (slow integer DCT, averaged 4:2:0 chroma, standard Huffman tables),
// rows fed from the top.
size_t LibjpegEncode(const Picture& p) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The error manager must be set before jpeg_create_compress, which may already report through
  // it. The standard one ends the process on a fatal error.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer the library allocates its own and grows it. Buffer and size are final only
  // after jpeg_finish_compress, and freeing the buffer is left to the caller.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(p.width);
  info.image_height = JDIMENSION(p.height);
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;
  // Needs in_color_space set first, and must come before jpeg_set_quality, since it resets the
  // quality to its own default.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // The cast is needed because the library's row type is not const; it only reads the row.
    JSAMPROW row = const_cast<JSAMPROW>(p.at(0, int(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return size;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: jpeg_bench SCRATCH_DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];
  fs::create_directories(dir);
  // Checked first, so that a missing cjpeg is reported before the pictures are generated.
  if (std::system("cjpeg -version > /dev/null 2>&1") != 0) {
    std::fprintf(stderr, "jpeg_bench: cjpeg (libjpeg-turbo-progs) is not on PATH\n");
    return 1;
  }

  struct Case {
    const char* name;
    const char* file;
    Picture picture;
  };
  std::printf("generating pictures in %s\n", dir.c_str());
  Case cases[] = {{"photo 3264x2448", "photo", PhotoLike(3264, 2448)},
                  {"screenshot 2560x1600", "screenshot", ScreenshotLike(2560, 1600)}};

  // Built once for both pictures, so its construction is in no measured time.
  CJpegEncoder encoder(90);
  for (Case& c : cases) {
    const Picture& p = c.picture;
    const std::string stem = (dir / c.file).string();
    const std::string bmp = stem + ".bmp", ours = stem + "-ours.jpg", theirs = stem + "-cjpeg.jpg";
    WriteBmp(p, bmp);

    // Allocated outside the rounds and reused, so ours is timed without this allocation.
    const size_t capacity = JpegCapacityFor(p.width, p.height);
    std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
    size_t length = 0;
    // Best wall time of a command, process start included.
    auto timeCommand = [](const std::string& command) {
      const auto start = std::chrono::steady_clock::now();
      if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "jpeg_bench: %s failed\n", command.c_str());
        std::exit(1);
      }
      return Seconds(start);
    };
    const std::string cjpeg = "cjpeg -quality 90 -baseline -outfile '" + theirs + "' '" + bmp + "'";
    const std::string jpegenc = std::string("'") + ZELK_JPEGENC + "' '" + bmp + "' '" + stem + "-jpegenc.jpg'";
    // The three take turns, so that a busy moment of the machine does not
    // fall on one of them only.
    double oursBest = 1e9, theirsBest = 1e9, toolBest = 1e9, libraryBest = 1e9;
    // Stays 0 when the library is not compiled in, which the report below uses to leave out its
    // ratio.
    size_t librarySize = 0;
    for (int run = 0; run < kRuns; ++run) {
      const auto start = std::chrono::steady_clock::now();
      if (!encoder.Encode(p.pixels.data(), out.get(), capacity, p.width, p.height, &length)) {
        std::fprintf(stderr, "jpeg_bench: encoding %s failed\n", c.name);
        return 1;
      }
      oursBest = std::min(oursBest, Seconds(start));
#ifdef ZELK_BENCH_LIBJPEG
      const auto libraryStart = std::chrono::steady_clock::now();
      librarySize = LibjpegEncode(p);
      libraryBest = std::min(libraryBest, Seconds(libraryStart));
#endif
      theirsBest = std::min(theirsBest, timeCommand(cjpeg));
      toolBest = std::min(toolBest, timeCommand(jpegenc));
    }
    // Saves the last round's output, outside the timing.
    std::FILE* f = std::fopen(ours.c_str(), "wb");
    std::fwrite(out.get(), 1, length, f);
    std::fclose(f);

    // The size is that of cjpeg's file from the last round, as each round overwrites it.
    const double theirSize = double(fs::file_size(theirs));
    const double megapixels = double(p.width) * p.height / 1e6;
    std::printf("%s (%.1f MP)\n", c.name, megapixels);
    if (librarySize > 0) {
      std::printf("  time in-process: ours %.1f ms, libjpeg-turbo %.1f ms, ratio ours/libjpeg-turbo %.3f\n",
                  oursBest * 1e3, libraryBest * 1e3, oursBest / libraryBest);
    } else {
      std::printf("  time in-process: ours %.1f ms (libjpeg-turbo's library not found: no ratio)\n", oursBest * 1e3);
    }
    std::printf("  time as programs (start, read the BMP, write): jpegenc %.1f ms, cjpeg %.1f ms, ratio %.3f\n",
                toolBest * 1e3, theirsBest * 1e3, toolBest / theirsBest);
    std::printf("  size: ours %zu bytes, cjpeg %.0f bytes, ratio ours/cjpeg %.3f\n", length, theirSize,
                double(length) / theirSize);
    // The in-process run is only a fair match if it writes what cjpeg writes.
    if (librarySize > 0 && double(librarySize) != theirSize)
      std::printf("  note: the library in-process wrote %zu bytes, not cjpeg's\n", librarySize);
  }
  return 0;
}

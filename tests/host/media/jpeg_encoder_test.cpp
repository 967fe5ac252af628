// JPEG encoder: exact bytes of small pictures worked out by hand, the header
// segments, sizes and orientation, the bounded output buffer, and (natively)
// decoding by djpeg and ImageMagick and agreement with libjpeg-turbo's cjpeg.
#include "host/media/jpeg_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/media/jpeg_wide.h"
#include "setup/foundation/crc32.h"
#include "tests/common/test_paths.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A picture in the encoder's input layout, addressed top-down.
struct Picture {
  int width, height;
  size_t stride;
  Bytes pixels;

  Picture(int w, int h) : width(w), height(h), stride((static_cast<size_t>(w) * 3 + 3) & ~size_t{3}),
                          pixels(stride * static_cast<size_t>(h), 0) {}
  size_t offset(int x, int y) const { return static_cast<size_t>(height - 1 - y) * stride + 3 * static_cast<size_t>(x); }
  uint8_t* at(int x, int y) { return &pixels[offset(x, y)]; }
  const uint8_t* at(int x, int y) const { return &pixels[offset(x, y)]; }
  void set(int x, int y, uint8_t b, uint8_t g, uint8_t r) {
    uint8_t* p = at(x, y);
    p[0] = b;
    p[1] = g;
    p[2] = r;
  }
  void fill(uint8_t b, uint8_t g, uint8_t r) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) set(x, y, b, g, r);
  }
};

Bytes Encode(const Picture& picture, int quality) {
  CJpegEncoder encoder(quality);
  Bytes out(JpegCapacityFor(picture.width, picture.height));
  size_t length = 0;
  EXPECT_TRUE(encoder.Encode(picture.pixels.data(), out.data(), out.size(), picture.width, picture.height, &length));
  out.resize(length);
  return out;
}

// The bytes do not depend on the arithmetic that made them: where the build
// chooses it at run time, body runs on each path the processor has.
template <typename Body>
void OnEachArithmetic(Body body) {
#if defined(JPEG_WIDE_AT_RUN_TIME)
  for (bool wide : {false, true}) {
    if (jpeg::UseWideArithmetic(wide) != wide) continue;
    SCOPED_TRACE(wide ? "SSE2 arithmetic" : "plain arithmetic");
    body();
  }
  jpeg::UseWideArithmetic(true);
#else
  body();
#endif
}

struct Segment {
  uint8_t marker;
  Bytes body;  // after the length field
};

// The marker segments up to and including SOS; entropy receives the rest
// without the final EOI.
std::vector<Segment> Segments(const Bytes& file, Bytes* entropy) {
  std::vector<Segment> segments;
  EXPECT_GE(file.size(), 4u);
  EXPECT_EQ(file[0], 0xFF);
  EXPECT_EQ(file[1], 0xD8);
  size_t at = 2;
  while (at + 4 <= file.size()) {
    EXPECT_EQ(file[at], 0xFF);
    const uint8_t marker = file[at + 1];
    const size_t length = static_cast<size_t>(file[at + 2]) << 8 | file[at + 3];
    if (length < 2 || at + 2 + length > file.size()) {
      ADD_FAILURE() << "segment runs past the file";
      break;
    }
    segments.push_back({marker, Bytes(file.begin() + at + 4, file.begin() + at + 2 + length)});
    at += 2 + length;
    if (marker == 0xDA) break;
  }
  EXPECT_GE(file.size(), at + 2);
  EXPECT_EQ(file[file.size() - 2], 0xFF);
  EXPECT_EQ(file[file.size() - 1], 0xD9);
  if (entropy) *entropy = Bytes(file.begin() + at, file.end() - 2);
  return segments;
}

Bytes EntropyData(const Bytes& file) {
  Bytes entropy;
  Segments(file, &entropy);
  return entropy;
}

// Random but reproducible pixels.
uint32_t NextRandom(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Smooth colour waves with a little grain; a small one is a crop of a large.
Picture PhotoLike(int w, int h) {
  Picture p(w, h);
  uint32_t seed = 7;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double fx = x / 160.0, fy = y / 120.0;
      const int noise = static_cast<int>(NextRandom(seed) % 9) - 4;
      auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      p.set(x, y, clamp(120 + 90 * std::sin(6 * fx + 2 * fy) + noise),
            clamp(110 + 80 * std::cos(5 * fy - 3 * fx) + noise),
            clamp(130 + 100 * std::sin(4 * fx * fy + 1) + noise));
    }
  return p;
}

Picture Noise(int w, int h, uint32_t seed) {
  Picture p(w, h);
  for (uint8_t& b : p.pixels) b = static_cast<uint8_t>(NextRandom(seed));
  return p;
}

// Random colours, one per 2 x 2 group, so that sampling and averaging the
// chroma agree.
Picture GroupNoise(int w, int h, uint32_t seed) {
  Picture p(w, h);
  for (int y = 0; y < h; y += 2)
    for (int x = 0; x < w; x += 2) {
      const uint8_t b = static_cast<uint8_t>(NextRandom(seed)), g = static_cast<uint8_t>(NextRandom(seed)),
                    r = static_cast<uint8_t>(NextRandom(seed));
      for (int dy = 0; dy < 2 && y + dy < h; ++dy)
        for (int dx = 0; dx < 2 && x + dx < w; ++dx) p.set(x + dx, y + dy, b, g, r);
    }
  return p;
}

}  // namespace

// Every case below has a uniform colour per unit, so each block's DCT has
// only its DC term: both passes add eight values, DC = 64 * sample, and every
// difference (hence every AC term) is 0.
//
// Quality 90: scale 200 - 180 = 20; both DC quantisers (16 and 17) give
// (16*20+50)/100 = 3 and (17*20+50)/100 = 3; the DC divisor is
// (3*16384 + 1024) >> 11 = 24.
//
// Red (B 0, G 0, R 255):
//   Y  = (7471*0 + 32768 + 19595*255 + 38470*0) >> 16 = 5029493 >> 16 = 76 -> -52
//        DC = -3328 -> -((3328 + 12) / 24) = -139
//   Cb = (32768*0 + 8421375 - 11059*255 - 21709*0) >> 16 = 5601330 >> 16 = 85 -> -43
//        DC = -2752 -> -((2752 + 12) / 24) = -115
//   Cr = (32768*255 + 8421375 - 27439*0 - 5329*0) >> 16 = 16777215 >> 16 = 255 -> 127
//        DC = 8128 -> (8128 + 12) / 24 = 339
// Grey 128 gives Y 128 (65535*128 + 32768 = 128*65536 + 32640), Cb and Cr
// 8421375 >> 16 = 128: all three 0 after the level shift, DC 0.
//
// Codes (Annex K typical tables, canonical): luminance DC category 0 = 00,
// 8 = 111110, 9 = 1111110, 11 = 111111110; chrominance DC category 0 = 00,
// 7 = 1111110, 9 = 111111110; EOB is 1010 for luminance, 00 for chrominance.
// Negative values send the low bits of value - 1.
//
// One red unit, predictors 0:
//   Y1  -139: cat 8  111110 01110100, EOB 1010
//   Y2..Y4  diff 0:  00 1010, three times
//   Cb  -115: cat 7  1111110 0001100, EOB 00
//   Cr   339: cat 9  111111110 101010011, EOB 00
//   = 72 bits, no padding:
//   11111001 11010010 10001010 00101000 10101111 11000011 00001111 11110101 01001100
//   = F9 D2 8A 28 AF C3 0F F5 4C
// A grey unit: 00 1010 four times, 00 00 twice = 32 bits = 28 A2 8A 00.
//
// Black (0, 0, 0) at quality 100: every quantiser (t*0 + 50)/100 = 0 -> 1,
// DC divisor (16384 + 1024) >> 11 = 8. Y = 32768 >> 16 = 0 -> -128,
// DC = -8192 -> -((8192 + 4) / 8) = -1024, category 11; Cb = Cr = 128 -> 0.
//   Y1  111111110 01111111111 1010, Y2..Y4 00 1010, Cb 00 00, Cr 00 00
//   = 50 bits + six 1 bits of padding:
//   11111111 00111111 11111010 00101000 10100010 10000000 00111111
//   = FF (00 stuffed) 3F FA 28 A2 80 3F
struct HandCase {
  const char* what;
  int width, height, quality;
  void (*paint)(Picture&);
  Bytes entropy;
};

const HandCase kHandCases[] = {
    {"one red unit", 16, 16, 90, [](Picture& p) { p.fill(0, 0, 255); },
     {0xF9, 0xD2, 0x8A, 0x28, 0xAF, 0xC3, 0x0F, 0xF5, 0x4C}},
    {"1x1 fills the unit by repetition", 1, 1, 90, [](Picture& p) { p.fill(0, 0, 255); },
     {0xF9, 0xD2, 0x8A, 0x28, 0xAF, 0xC3, 0x0F, 0xF5, 0x4C}},
    {"17x16: the second unit repeats column 16", 17, 16, 90,
     [](Picture& p) {
       p.fill(128, 128, 128);
       for (int y = 0; y < 16; ++y) p.set(16, y, 0, 0, 255);
     },
     {0x28, 0xA2, 0x8A, 0x00, 0xF9, 0xD2, 0x8A, 0x28, 0xAF, 0xC3, 0x0F, 0xF5, 0x4C}},
    {"16x17: units from the top, the second repeats the bottom row", 16, 17, 90,
     [](Picture& p) {
       p.fill(128, 128, 128);
       for (int x = 0; x < 16; ++x) p.set(x, 16, 0, 0, 255);
     },
     {0x28, 0xA2, 0x8A, 0x00, 0xF9, 0xD2, 0x8A, 0x28, 0xAF, 0xC3, 0x0F, 0xF5, 0x4C}},
    {"FF is stuffed, the last byte padded with 1 bits", 1, 1, 100, [](Picture& p) { p.fill(0, 0, 0); },
     {0xFF, 0x00, 0x3F, 0xFA, 0x28, 0xA2, 0x80, 0x3F}},
};

TEST(JpegEncoder, EntropyDataOfUniformUnitsIsWorkedOutByHand) {
  OnEachArithmetic([&] {
    for (const HandCase& c : kHandCases) {
      SCOPED_TRACE(c.what);
      Picture p(c.width, c.height);
      c.paint(p);
      EXPECT_EQ(EntropyData(Encode(p, c.quality)), c.entropy);
    }
  });
}

// Pictures that exercise every AC path, with the CRC-32 of the entropy-coded
// data that libjpeg-turbo's cjpeg (-dct fast -sample 2x2) writes for them;
// the native test below compares with cjpeg itself, this one holds every
// build to the same bytes.
TEST(JpegEncoder, EntropyDataOfNoiseMatchesLibjpegTurbosChecksums) {
  OnEachArithmetic([&] {
    const struct {
      int width, height, quality;
      uint32_t crc;
    } kCases[] = {{160, 96, 90, 0x3f0d3c18}, {160, 96, 75, 0xb0bb018e}, {160, 96, 50, 0x7d86d2d3},
                  {160, 96, 100, 0x82bcddc3}, {96, 64, 10, 0x45131fb0}};
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.quality);
      const Bytes entropy = EntropyData(Encode(GroupNoise(c.width, c.height, 9), c.quality));
      EXPECT_EQ(Crc32(entropy.data(), entropy.size()), c.crc);
    }
  });
}

TEST(JpegEncoder, HeaderSegmentsInOrderWithTheirBytes) {
  Picture p(300, 2);
  const Bytes file = Encode(p, 90);
  const std::vector<Segment> s = Segments(file, nullptr);
  ASSERT_EQ(s.size(), 9u);
  const uint8_t kMarkers[9] = {0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA};
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(s[i].marker, kMarkers[i]) << "segment " << i;
  EXPECT_EQ(s[0].body, (Bytes{'J', 'F', 'I', 'F', 0, 1, 1, 1, 0x01, 0x2C, 0x01, 0x2C, 0, 0}));

  // Luminance 16 11 12 14 ... 99 and chrominance 17 18 18 24 ... 99 in
  // zigzag order, scaled by 20: (t*20 + 50) / 100.
  ASSERT_EQ(s[1].body.size(), 65u);
  EXPECT_EQ(s[1].body[0], 0);
  EXPECT_EQ(Bytes(s[1].body.begin() + 1, s[1].body.begin() + 5), (Bytes{3, 2, 2, 3}));
  EXPECT_EQ(s[1].body[64], 20);  // 99
  ASSERT_EQ(s[2].body.size(), 65u);
  EXPECT_EQ(s[2].body[0], 1);
  EXPECT_EQ(Bytes(s[2].body.begin() + 1, s[2].body.begin() + 5), (Bytes{3, 4, 4, 5}));
  EXPECT_EQ(s[2].body[64], 20);

  EXPECT_EQ(s[3].body, (Bytes{8, 0, 2, 0x01, 0x2C, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));

  const Bytes kDcCountsLuma = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  const Bytes kDcCountsChroma = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
  const Bytes kAcCountsLuma = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D};
  const Bytes kAcCountsChroma = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
  const struct {
    uint8_t classAndId;
    const Bytes& counts;
    size_t values;
    Bytes firstValues;
    uint8_t lastValue;
  } kTables[4] = {{0x00, kDcCountsLuma, 12, {0, 1, 2, 3}, 11},
                  {0x10, kAcCountsLuma, 162, {0x01, 0x02, 0x03, 0x00, 0x04, 0x11}, 0xFA},
                  {0x01, kDcCountsChroma, 12, {0, 1, 2, 3}, 11},
                  {0x11, kAcCountsChroma, 162, {0x00, 0x01, 0x02, 0x03, 0x11, 0x04}, 0xFA}};
  for (int t = 0; t < 4; ++t) {
    SCOPED_TRACE(t);
    const Bytes& body = s[4 + t].body;
    ASSERT_EQ(body.size(), 17 + kTables[t].values);
    EXPECT_EQ(body[0], kTables[t].classAndId);
    EXPECT_EQ(Bytes(body.begin() + 1, body.begin() + 17), kTables[t].counts);
    EXPECT_EQ(Bytes(body.begin() + 17, body.begin() + 17 + kTables[t].firstValues.size()), kTables[t].firstValues);
    EXPECT_EQ(body.back(), kTables[t].lastValue);
  }
  EXPECT_EQ(s[8].body, (Bytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
}

TEST(JpegEncoder, QualityIsClampedAndScalesTheTables) {
  // First luminance entries (16, 11, 12, 14 in zigzag order) per quality.
  const struct {
    int quality;
    Bytes first;
  } kCases[] = {
      {-5, {255, 255, 255, 255}},  // as 1: scale 5000
      {0, {255, 255, 255, 255}},
      {1, {255, 255, 255, 255}},
      {25, {32, 22, 24, 28}},      // scale 200: (t*200 + 50) / 100
      {49, {16, 11, 12, 14}},      // scale 102: 16.82 -> 16, 11.72 -> 11, 12.74 -> 12, 14.78 -> 14
      {50, {16, 11, 12, 14}},      // scale 100: the table itself (t + 0.5 rounds down)
      {75, {8, 6, 6, 7}},          // scale 50
      {90, {3, 2, 2, 3}},
      {100, {1, 1, 1, 1}},
      {250, {1, 1, 1, 1}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.quality);
    Picture p(8, 8);
    const std::vector<Segment> s = Segments(Encode(p, c.quality), nullptr);
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(Bytes(s[1].body.begin() + 1, s[1].body.begin() + 5), c.first);
  }
}

TEST(JpegEncoder, RefusesMissingBuffersAndBadSizesWithoutLength) {
  Picture p(4, 4);
  Bytes big(8 * 65536 + 16);  // enough for either refused size
  Bytes out(JpegCapacityFor(70000, 2), 0xA5);
  CJpegEncoder encoder(90);
  const struct {
    const char* what;
    const uint8_t* pixels;
    bool output;
    int width, height;
  } kCases[] = {
      {"no pixels", nullptr, true, 4, 4},
      {"no output", p.pixels.data(), false, 4, 4},
      {"width 0", p.pixels.data(), true, 0, 4},
      {"height 0", p.pixels.data(), true, 4, 0},
      {"negative width", p.pixels.data(), true, -4, 4},
      {"negative height", p.pixels.data(), true, 4, -4},
      {"width above 16 bits", big.data(), true, 65536, 2},
      {"height above 16 bits", big.data(), true, 2, 65536},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    size_t length = 12345;
    EXPECT_FALSE(encoder.Encode(c.pixels, c.output ? out.data() : nullptr, out.size(), c.width, c.height, &length));
    EXPECT_EQ(length, 12345u);
  }
  EXPECT_FALSE(encoder.Encode(p.pixels.data(), out.data(), out.size(), 4, 4, nullptr));
}

TEST(JpegEncoder, LargestSizeIsWrittenInSixteenBits) {
  Picture p(65535, 1);
  const std::vector<Segment> s = Segments(Encode(p, 90), nullptr);
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(Bytes(s[3].body.begin(), s[3].body.begin() + 5), (Bytes{8, 0, 1, 0xFF, 0xFF}));
}

TEST(JpegEncoder, EqualInputGivesEqualBytesAndNoStateCarriesOver) {
  const Picture photo = PhotoLike(97, 61);
  const Picture noise = Noise(40, 33, 3);
  CJpegEncoder encoder(90);
  auto run = [&encoder](const Picture& p) {
    Bytes out(JpegCapacityFor(p.width, p.height));
    size_t length = 0;
    EXPECT_TRUE(encoder.Encode(p.pixels.data(), out.data(), out.size(), p.width, p.height, &length));
    out.resize(length);
    return out;
  };
  const Bytes first = run(photo);
  run(noise);
  EXPECT_EQ(run(photo), first);
  EXPECT_EQ(Encode(photo, 90), first);
}

// Chroma is the top-left sample of each 2 x 2 group: changing the other
// three pixels to a colour of equal luminance leaves the file unchanged,
// changing the top-left one does not.
TEST(JpegEncoder, ChromaIsTakenFromTheTopLeftPixelOfEachGroup) {
  OnEachArithmetic([&] {
    auto luminance = [](int b, int g, int r) { return (7471 * b + 32768 + 19595 * r + 38470 * g) >> 16; };
    // Grey 128 has luminance 128; find a clearly coloured pixel with the same.
    int b = -1, g = -1, r = -1;
    for (int rr = 200; rr <= 255 && r < 0; ++rr)
      for (int gg = 0; gg <= 255 && r < 0; ++gg)
        for (int bb = 0; bb <= 255; ++bb)
          if (luminance(bb, gg, rr) == 128 && rr - gg > 60) {
            b = bb, g = gg, r = rr;
            break;
          }
    ASSERT_GE(r, 0);
    const uint8_t cb = static_cast<uint8_t>(b), cg = static_cast<uint8_t>(g), cr = static_cast<uint8_t>(r);
    Picture grey(32, 32);
    grey.fill(128, 128, 128);
    Picture others = grey, topLeft = grey;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        if (x % 2 || y % 2)
          others.set(x, y, cb, cg, cr);
        else
          topLeft.set(x, y, cb, cg, cr);
      }
    const Bytes reference = Encode(grey, 90);
    EXPECT_EQ(Encode(others, 90), reference);
    EXPECT_NE(Encode(topLeft, 90), reference);
  });
}

TEST(JpegEncoder, EveryTooSmallCapacityFailsWithoutWritingPastIt) {
  const Picture p = Noise(17, 16, 11);
  const Bytes expected = Encode(p, 90);
  CJpegEncoder encoder(90);
  constexpr size_t kGuard = 64;
  for (size_t capacity = 0; capacity < expected.size(); ++capacity) {
    Bytes out(capacity + kGuard, 0xA5);
    size_t length = 777;
    ASSERT_FALSE(encoder.Encode(p.pixels.data(), out.data(), capacity, p.width, p.height, &length)) << capacity;
    ASSERT_EQ(length, 777u);
    for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << "capacity " << capacity << " byte " << i;
  }
  Bytes exact(expected.size());
  size_t length = 0;
  ASSERT_TRUE(encoder.Encode(p.pixels.data(), exact.data(), exact.size(), p.width, p.height, &length));
  EXPECT_EQ(length, expected.size());
  EXPECT_EQ(exact, expected);
}

TEST(JpegEncoder, CapacityForHoldsTheWorstPictures) {
  const struct {
    int width, height, quality;
  } kCases[] = {{1, 1, 100}, {1, 1, 90}, {16, 16, 100}, {33, 17, 100}, {64, 64, 100}, {200, 3, 100}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const Picture p = Noise(c.width, c.height, 5);
    CJpegEncoder encoder(c.quality);
    Bytes out(JpegCapacityFor(c.width, c.height));
    size_t length = 0;
    EXPECT_TRUE(encoder.Encode(p.pixels.data(), out.data(), out.size(), c.width, c.height, &length));
    EXPECT_LE(length, out.size());
  }
  // A raw 1x1 bitmap (4 bytes) is far smaller than the headers.
  EXPECT_GT(JpegCapacityFor(1, 1), 600u);
  EXPECT_GE(JpegCapacityFor(65535, 65535), JpegCapacityFor(65535, 65534));
}

namespace {

// The encoder's arithmetic written the plain way, lookups, divisions and one
// bit at a time, to hold the fast paths to the same entropy-coded bytes.
class ReferenceCoder {
 public:
  explicit ReferenceCoder(int quality) {
    static constexpr uint8_t kLuma[64] = {
        16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40,  57,
        69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55,  64,
        81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    static constexpr uint8_t kChroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                            24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99};
    static constexpr double kAanReal[8] = {1.0, 1.387039845, 1.306562965, 1.175875602,
                                           1.0, 0.785694958, 0.541196100, 0.275899379};
    quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    const int scale = quality >= 50 ? 200 - 2 * quality : 5000 / quality;
    for (int i = 0; i < 64; ++i) {
      const int standard[2] = {kLuma[i], i < 32 ? kChroma[i] : 99};
      for (int t = 0; t < 2; ++t) {
        const int entry = std::clamp((standard[t] * scale + 50) / 100, 1, 255);
        const int aan = static_cast<int>(std::lround(kAanReal[i / 8] * kAanReal[i % 8] * 16384));
        divisor_[t][i] = (entry * aan + 1024) >> 11;
      }
    }
    for (int v = 0; v < 256; ++v) {
      const int32_t row[9] = {19595 * v, 38470 * v, 7471 * v + 32768, -11059 * v, -21709 * v,
                              32768 * v + 8421375, 32768 * v + 8421375, -27439 * v, -5329 * v};
      for (int t = 0; t < 9; ++t) table_[t][v] = row[t];
    }
  }

  // The entropy-coded bytes of the picture, the padding bits included.
  Bytes Entropy(const Picture& p) {
    static constexpr int kZigzagOrder[64] = {
        0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
        41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
        30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    out_.clear();
    bits_ = 0;
    count_ = 0;
    int predictors[3] = {0, 0, 0};
    for (int top = 0; top < p.height; top += 16)
      for (int left = 0; left < p.width; left += 16) {
        int blocks[6][64];
        for (int r = 0; r < 16; ++r)
          for (int c = 0; c < 16; ++c) {
            const uint8_t* px = p.at(std::min(left + c, p.width - 1), std::min(top + r, p.height - 1));
            blocks[(r / 8) * 2 + c / 8][(r % 8) * 8 + c % 8] =
                ((table_[2][px[0]] + table_[0][px[2]] + table_[1][px[1]]) >> 16) - 128;
            if (r % 2 == 0 && c % 2 == 0) {
              blocks[4][(r / 2) * 8 + c / 2] = ((table_[5][px[0]] + table_[3][px[2]] + table_[4][px[1]]) >> 16) - 128;
              blocks[5][(r / 2) * 8 + c / 2] = ((table_[8][px[0]] + table_[6][px[2]] + table_[7][px[1]]) >> 16) - 128;
            }
          }
        for (int b = 0; b < 6; ++b) {
          const int t = b < 4 ? 0 : 1;
          int d[64];
          std::copy(blocks[b], blocks[b] + 64, d);
          for (int row = 0; row < 8; ++row) Dct(d + 8 * row, 1);
          for (int col = 0; col < 8; ++col) Dct(d + col, 8);
          int q[64];
          for (int i = 0; i < 64; ++i) {
            const int magnitude = (std::abs(d[i]) + divisor_[t][i] / 2) / divisor_[t][i];
            q[i] = d[i] < 0 ? -magnitude : magnitude;
          }
          int& predictor = predictors[b < 4 ? 0 : b - 3];
          const int diff = q[0] - predictor;
          predictor = q[0];
          const Code* dc = t ? kDcChroma : kDcLuma;
          const int size = Size(diff);
          Put(dc[size].code, dc[size].length);
          Value(diff, size);
          int run = 0;
          for (int k = 1; k < 64; ++k) {
            const int v = q[kZigzagOrder[k]];
            if (v == 0) {
              ++run;
              continue;
            }
            for (; run > 15; run -= 16) Symbol(t, 0xF0);
            Symbol(t, run * 16 + Size(v));
            Value(v, Size(v));
            run = 0;
          }
          if (run > 0) Symbol(t, 0x00);
        }
      }
    while (count_ % 8) Put(1, 1);
    return out_;
  }

 private:
  struct Code {
    uint16_t code;
    uint8_t length;
  };
  // The DC codes of the typical tables; the AC codes are built from the
  // encoder's own DHT segments, which other tests pin.
  static constexpr Code kDcLuma[12] = {{0, 2},  {2, 3},  {3, 3},   {4, 3},   {5, 3},   {6, 3},
                                       {14, 4}, {30, 5}, {62, 6}, {126, 7}, {254, 8}, {510, 9}};
  static constexpr Code kDcChroma[12] = {{0, 2},   {1, 2},   {2, 2},    {6, 3},    {14, 4},    {30, 5},
                                         {62, 6}, {126, 7}, {254, 8}, {510, 9}, {1022, 10}, {2046, 11}};

 public:
  void SetAcTable(int t, const Bytes& dhtBody) {
    int code = 0, k = 17;
    for (int length = 1; length <= 16; ++length, code <<= 1)
      for (int n = 0; n < dhtBody[length]; ++n) ac_[t][dhtBody[k++]] = {static_cast<uint16_t>(code++), static_cast<uint8_t>(length)};
  }

 private:
  static void Dct(int* d, int step) {
    auto m = [](int v, int c) { return (v * c) >> 8; };
    int x[8];
    for (int i = 0; i < 8; ++i) x[i] = d[i * step];
    const int t0 = x[0] + x[7], t7 = x[0] - x[7], t1 = x[1] + x[6], t6 = x[1] - x[6];
    const int t2 = x[2] + x[5], t5 = x[2] - x[5], t3 = x[3] + x[4], t4 = x[3] - x[4];
    const int t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
    d[0] = t10 + t11;
    d[4 * step] = t10 - t11;
    const int z1 = m(t12 + t13, 181);
    d[2 * step] = t13 + z1;
    d[6 * step] = t13 - z1;
    const int o10 = t4 + t5, o11 = t5 + t6, o12 = t6 + t7;
    const int z5 = m(o10 - o12, 98), z2 = m(o10, 139) + z5, z4 = m(o12, 334) + z5, z3 = m(o11, 181);
    const int z11 = t7 + z3, z13 = t7 - z3;
    d[5 * step] = z13 + z2;
    d[3 * step] = z13 - z2;
    d[1 * step] = z11 + z4;
    d[7 * step] = z11 - z4;
  }
  static int Size(int v) {
    int n = 0;
    for (int a = std::abs(v); a; a >>= 1) ++n;
    return n;
  }
  void Symbol(int t, int symbol) {
    ASSERT_NE(ac_[t][symbol].length, 0) << symbol;
    Put(ac_[t][symbol].code, ac_[t][symbol].length);
  }
  void Value(int v, int size) { Put(static_cast<uint32_t>(v < 0 ? v - 1 : v) & ((1u << size) - 1), size); }
  void Put(uint32_t value, int length) {
    for (int i = length - 1; i >= 0; --i) {
      bits_ = (bits_ << 1) | (value >> i & 1);
      if (++count_ % 8 == 0) {
        out_.push_back(static_cast<uint8_t>(bits_));
        if (static_cast<uint8_t>(bits_) == 0xFF) out_.push_back(0);
      }
    }
  }

  int divisor_[2][64];
  int32_t table_[9][256];
  Code ac_[2][256] = {};
  Bytes out_;
  uint32_t bits_ = 0;
  long count_ = 0;
};

}  // namespace

// Sizes around the unit edges, qualities from the coarsest to the finest and
// pictures from flat to noise, so that the fast colour conversion, DCT,
// quantisation, zero masks and bit writer all meet their corner cases.
TEST(JpegEncoder, EntropyDataEqualsAPlainReferenceImplementation) {
  OnEachArithmetic([&] {
    uint32_t seed = 99;
    const int kSizes[][2] = {{1, 1}, {15, 17}, {16, 16}, {17, 1}, {31, 33}, {48, 40}, {70, 9}};
    const int kQualities[] = {1, 10, 50, 75, 90, 97, 100};
    for (const auto& size : kSizes)
      for (int quality : kQualities)
        for (int kind = 0; kind < 3; ++kind) {
          SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " q" << quality << " kind " << kind);
          const Picture p = kind == 0 ? Noise(size[0], size[1], NextRandom(seed))
                            : kind == 1 ? GroupNoise(size[0], size[1], NextRandom(seed))
                                        : PhotoLike(size[0], size[1]);
          const Bytes file = Encode(p, quality);
          ReferenceCoder reference(quality);
          for (const Segment& s : Segments(file, nullptr))
            if (s.marker == 0xC4 && (s.body[0] & 0x10)) reference.SetAcTable(s.body[0] & 1, s.body);
          const Bytes expected = reference.Entropy(p);
          ASSERT_GE(file.size(), 2u);
          EXPECT_EQ(EntropyData(file), expected);
        }
  });
}

#ifndef _WIN32
namespace {

std::string Quote(const std::string& path) { return "'" + path + "'"; }

void WritePpm(const Picture& p, const std::string& path) {
  std::string data = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* px = p.at(x, y);
      data += static_cast<char>(px[2]);
      data += static_cast<char>(px[1]);
      data += static_cast<char>(px[0]);
    }
  WriteWholeFile(path, data);
}

// Reads a binary PPM with maxval 255 as RGB triples, top-down.
bool ReadPpm(const std::string& path, int* width, int* height, Bytes* rgb) {
  const std::string data = ReadWholeFile(path);
  int maxval = 0, consumed = 0;
  if (std::sscanf(data.c_str(), "P6 %d %d %d%n", width, height, &maxval, &consumed) != 3 || maxval != 255) return false;
  const size_t start = static_cast<size_t>(consumed) + 1;
  const size_t size = static_cast<size_t>(*width) * static_cast<size_t>(*height) * 3;
  if (data.size() < start + size) return false;
  rgb->assign(data.begin() + static_cast<std::ptrdiff_t>(start), data.begin() + static_cast<std::ptrdiff_t>(start + size));
  return true;
}

double Psnr(const Picture& source, const Bytes& rgb) {
  double squared = 0;
  size_t i = 0;
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x) {
      const uint8_t* px = source.at(x, y);
      for (int c = 0; c < 3; ++c) {
        const double d = static_cast<double>(px[2 - c]) - rgb[i++];
        squared += d * d;
      }
    }
  const double mse = squared / static_cast<double>(i);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

Picture ScreenshotLike(int w, int h) {
  Picture p(w, h);
  p.fill(240, 240, 240);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (y < 20) p.set(x, y, 160, 90, 40);                                      // title bar
      else if ((y / 14) % 2 == 0 && x % 9 < 6 && (x * 7 + y * 3) % 5 < 2) p.set(x, y, 20, 20, 20);  // text
    }
  return p;
}

}  // namespace

// Quality 90 loses about as much as cjpeg's quality 90 (which averages its
// chroma and uses the slower, exact DCT).
TEST(JpegEncoderDecoded, DjpegAndImageMagickReadItBackCloseToTheSource) {
  const struct {
    const char* what;
    Picture picture;
  } kCases[] = {
      {"photo", PhotoLike(321, 203)},
      {"screenshot", ScreenshotLike(240, 100)},
      {"1x1", [] { Picture p(1, 1); p.set(0, 0, 30, 140, 220); return p; }()},
      {"17x16", PhotoLike(17, 16)},
      {"odd 33x7", PhotoLike(33, 7)},
  };
  ScratchDir dir;
  const std::string jpg = dir.file("picture.jpg"), ppm = dir.file("decoded.ppm"), magick = dir.file("magick.ppm");
  const std::string source = dir.file("source.ppm"), reference = dir.file("reference.ppm");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    WritePpm(c.picture, source);
    ASSERT_EQ(std::system(("cjpeg -quality 90 " + Quote(source) + " | djpeg -ppm > " + Quote(reference)).c_str()), 0);
    int width = 0, height = 0;
    Bytes rgb;
    ASSERT_TRUE(ReadPpm(reference, &width, &height, &rgb));
    const double referencePsnr = Psnr(c.picture, rgb);

    const Bytes file = Encode(c.picture, 90);
    WriteWholeFile(jpg, std::string(file.begin(), file.end()));
    ASSERT_EQ(std::system(("djpeg -ppm " + Quote(jpg) + " > " + Quote(ppm)).c_str()), 0);
    ASSERT_EQ(std::system(("convert " + Quote(jpg) + " -depth 8 " + Quote("ppm:" + magick)).c_str()), 0);
    for (const std::string& decoded : {ppm, magick}) {
      ASSERT_TRUE(ReadPpm(decoded, &width, &height, &rgb)) << decoded;
      EXPECT_EQ(width, c.picture.width);
      EXPECT_EQ(height, c.picture.height);
      const double psnr = Psnr(c.picture, rgb);
      EXPECT_GE(psnr, 34) << decoded;
      EXPECT_GE(psnr, referencePsnr - 2) << decoded;
    }
  }
}

// The same arithmetic as cjpeg's fast DCT: with every 2 x 2 group of one
// colour, its averaging equals our sampling, so for sizes of whole units the
// entropy-coded data must be identical at every quality.
TEST(JpegEncoderDecoded, MatchesCjpegFastDctOnPicturesOfUniformGroups) {
  ScratchDir dir;
  const struct {
    int width, height, quality;
    bool noise;
  } kCases[] = {{64, 48, 90, false}, {160, 96, 90, true}, {160, 96, 75, true}, {160, 96, 50, true},
                {160, 96, 100, true}, {96, 64, 10, true}, {96, 64, 97, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " quality " << c.quality);
    Picture p = GroupNoise(c.width, c.height, 9);
    if (!c.noise) {
      // smooth waves, kept uniform per group
      const Picture smooth = PhotoLike(c.width, c.height);
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
          const uint8_t* px = smooth.at(x & ~1, y & ~1);
          p.set(x, y, px[0], px[1], px[2]);
        }
    }
    const std::string ppm = dir.file("source.ppm"), jpg = dir.file("cjpeg.jpg");
    WritePpm(p, ppm);
    const std::string command = "cjpeg -quality " + std::to_string(c.quality) + " -dct fast -sample 2x2 -baseline " +
                                Quote(ppm) + " > " + Quote(jpg);
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string reference = ReadWholeFile(jpg);
    const Bytes ours = Encode(p, c.quality);
    std::vector<Segment> theirSegments;
    Bytes theirEntropy;
    theirSegments = Segments(Bytes(reference.begin(), reference.end()), &theirEntropy);
    Bytes ourEntropy;
    const std::vector<Segment> ourSegments = Segments(ours, &ourEntropy);
    EXPECT_EQ(ourEntropy, theirEntropy);
    // The tables are the same too (cjpeg's JFIF segment differs: no density).
    for (uint8_t marker : {0xDB, 0xC4, 0xC0})
      for (size_t i = 0, j = 0; i < ourSegments.size(); ++i) {
        if (ourSegments[i].marker != marker) continue;
        while (j < theirSegments.size() && theirSegments[j].marker != marker) ++j;
        ASSERT_LT(j, theirSegments.size());
        EXPECT_EQ(ourSegments[i].body, theirSegments[j].body) << std::hex << int{marker};
        ++j;
      }
  }
}

TEST(JpegEncoderDecoded, TopOfTheBitmapIsTheTopOfThePicture) {
  // Stored first (bottom) rows black, the image's top rows white.
  Picture p(24, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 24; ++x) {
      const uint8_t v = y < 20 ? 255 : 0;
      p.set(x, y, v, v, v);
    }
  ScratchDir dir;
  const Bytes file = Encode(p, 90);
  WriteWholeFile(dir.file("p.jpg"), std::string(file.begin(), file.end()));
  ASSERT_EQ(std::system(("djpeg -ppm " + Quote(dir.file("p.jpg")) + " > " + Quote(dir.file("p.ppm"))).c_str()), 0);
  int width = 0, height = 0;
  Bytes rgb;
  ASSERT_TRUE(ReadPpm(dir.file("p.ppm"), &width, &height, &rgb));
  EXPECT_GT(rgb[0], 240);
  EXPECT_LT(rgb[rgb.size() - 1], 15);
}
#endif

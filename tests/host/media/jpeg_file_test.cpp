// Two-step JPEG encoding and writing: the half-raw-sized buffer first, the bound
// only for pictures that need it, the same bytes either way, no file left
// behind by a failed write and an old picture kept by one.
#include "host/media/jpeg_file.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <vector>

#include "host/media/jpeg_encoder.h"
#include "tests/host/fake_host.h"

namespace {

// Encodes small synthetic bitmaps and compares EncodeJpeg and WriteJpegFile, byte for byte, with a
// direct run of CJpegEncoder into a buffer of the full bound. The pixel makers feed both sides,
// and FitsFirstTry establishes which buffer path a picture takes before the result is judged. The
// write tests run against a FakeSystem whose faults are switched on after its folders are set up,
// then look at the whole file map, so a stray temporary file fails them as surely as a damaged
// target.
const std::string kTarget = "C:\\L\\Data\\image_paste_060307140509.jpg";

// Rows are padded to a multiple of 4 bytes: width 97 gives 291 bytes of pixels and 292 per row,
// while 96 gives exactly 288.
size_t RowBytes(int width) { return (static_cast<size_t>(width) * 3 + 3) / 4 * 4; }

// The fixed seed gives the same picture on each call, so sizes and fitting do not vary between
// runs. Padding bytes get noise too, so an encoder that read them as pixels would give different
// output for differently padded rows.
std::vector<uint8_t> Noise(int width, int height) {
  std::vector<uint8_t> pixels(RowBytes(width) * height);
  std::mt19937 random(6);
  for (uint8_t& b : pixels) b = static_cast<uint8_t>(random());
  return pixels;
}

std::vector<uint8_t> Gradient(int width, int height) {
  std::vector<uint8_t> pixels(RowBytes(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Offsets go through RowBytes rather than 3 * width, otherwise rows after the first would
      // drift by the padding.
      uint8_t* p = &pixels[y * RowBytes(width) + 3 * x];
      p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>(x + y);
    }
  return pixels;
}

// What the encoder gives with a buffer that always fits.
std::string Reference(const std::vector<uint8_t>& pixels, int width, int height, int quality) {
  std::vector<uint8_t> out(JpegCapacityFor(width, height));
  size_t length = 0;
  EXPECT_TRUE(CJpegEncoder(quality).Encode(pixels.data(), out.data(), out.size(), width, height, &length));
  return std::string(reinterpret_cast<const char*>(out.data()), length);
}

// Makes a single attempt with the small buffer. The tests use it as a precondition, because
// EncodeJpeg's result alone does not tell whether a second attempt was needed.
bool FitsFirstTry(const std::vector<uint8_t>& pixels, int width, int height, int quality) {
  std::vector<uint8_t> out(JpegFirstTryCapacity(width, height));
  size_t length = 0;
  return CJpegEncoder(quality).Encode(pixels.data(), out.data(), out.size(), width, height, &length);
}

// The length is passed explicitly because JPEG data contains zero bytes, at which a plain C string
// would end.
std::string Bytes(const EncodedJpeg& jpeg) {
  return std::string(reinterpret_cast<const char*>(jpeg.bytes.get()), jpeg.length);
}

}  // namespace

TEST(JpegFile, FirstBufferIsHalfTheRawPixelsPlusHeadersNeverMoreThanTheBound) {
  EXPECT_EQ(JpegFirstTryCapacity(640, 480), RowBytes(640) * 480 / 2 + JpegCapacityFor(1, 1));
  // Half of the 4 raw bytes plus the 1x1 bound would be 2 above the bound, so the bound itself is
  // expected.
  EXPECT_EQ(JpegFirstTryCapacity(1, 1), JpegCapacityFor(1, 1));
  EXPECT_EQ(JpegFirstTryCapacity(16, 16), JpegCapacityFor(16, 16));
  // An 8-megapixel picture: 12 MB instead of 78 MB.
  EXPECT_LT(JpegFirstTryCapacity(3264, 2448), JpegCapacityFor(3264, 2448) / 6);
}

TEST(JpegFile, PicturesAtQuality90FitTheFirstBuffer) {
  for (bool noise : {false, true}) {
    SCOPED_TRACE(noise ? "noise" : "gradient");
    // Neither 97 nor 61 is a multiple of 8, so partial blocks at the edges and row padding are
    // covered as well.
    const std::vector<uint8_t> pixels = noise ? Noise(97, 61) : Gradient(97, 61);
    ASSERT_TRUE(FitsFirstTry(pixels, 97, 61, 90));
    std::optional<EncodedJpeg> jpeg = EncodeJpeg(pixels.data(), 97, 61, 90);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(Bytes(*jpeg), Reference(pixels, 97, 61, 90));
  }
}

TEST(JpegFile, NoiseTooLargeForTheFirstBufferIsEncodedAgainWhole) {
  // Noise at the finest quantisers takes more than its raw size.
  const std::vector<uint8_t> pixels = Noise(96, 80);
  // Without this the test could pass on the first buffer alone. The raw picture is 288 * 80 =
  // 23040 bytes, so that buffer holds 11520 plus the header allowance.
  ASSERT_FALSE(FitsFirstTry(pixels, 96, 80, 100));
  std::optional<EncodedJpeg> jpeg = EncodeJpeg(pixels.data(), 96, 80, 100);
  ASSERT_TRUE(jpeg);
  const std::string expected = Reference(pixels, 96, 80, 100);
  EXPECT_EQ(Bytes(*jpeg), expected);
}

TEST(JpegFile, SizesTheEncoderCannotTakeGiveNothing) {
  const std::vector<uint8_t> pixels = Gradient(4, 4);
  // JPEG stores width and height in 16 bits, so 65535 is the limit and 65536 the first size over
  // it. The pixels cover just 4x4, so a size must be refused before they are read.
  for (auto [width, height] : {std::pair{0, 4}, {4, 0}, {-1, 4}, {70000, 1}, {1, 65536}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    EXPECT_FALSE(EncodeJpeg(pixels.data(), width, height, 90));
  }
  EXPECT_FALSE(EncodeJpeg(nullptr, 4, 4, 90));
}

TEST(JpegFile, WritesNewAndReplacesAnExistingFile) {
  const std::vector<uint8_t> pixels = Noise(40, 30);
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing" : "new");
    FakeSystem system;
    system.folders.insert("C:\\L\\Data");
    if (existing) {
      // Far longer than the new JPEG, whose raw pixels take 3600 bytes, so a tail left by writing
      // without truncation would show.
      system.files[kTarget] = std::string(100000, 'x');
      system.attributes[kTarget] = "hidden";
    }
    ASSERT_TRUE(WriteJpegFile(system, kTarget, pixels.data(), 40, 30, 90));
    EXPECT_EQ(system.files, (std::map<std::string, std::string>{{kTarget, Reference(pixels, 40, 30, 90)}}));
    if (existing) EXPECT_EQ(system.attributes[kTarget], "hidden");
  }
}

// The faults that fail a save over an old file or of a new one; each leaves
// nothing but what was there before.
struct WriteFault {
  const char* what;
  void (*fault)(FakeSystem&);
};
const WriteFault kWriteFaults[] = {
    {"disk full", [](FakeSystem& s) { s.faults.failWriteAfter = 100; }},
    {"close fails", [](FakeSystem& s) { s.faults.failClose = true; }},
    {"no replacing", [](FakeSystem& s) { s.faults.failRename = true; }},
    {"disk full in place", [](FakeSystem& s) {
       // With new files refused, an existing target is written in place; the write fault then
       // strikes the old file itself, and its content has to come back.
       s.faults.refuseNewIn = "C:\\L\\Data\\";
       s.faults.failWriteAfter = 100;
     }},
};

TEST(JpegFile, FailedWriteLeavesNoFile) {
  const std::vector<uint8_t> pixels = Noise(40, 30);
  // A copy, so that the two added cases stay out of the test with an old picture.
  std::vector<WriteFault> cases(std::begin(kWriteFaults), std::end(kWriteFaults));
  // An old file in such a folder would be written in place.
  cases.push_back({"folder takes no new file", [](FakeSystem& s) { s.faults.refuseNewIn = "C:\\L\\Data\\"; }});
  cases.push_back({"folder missing", [](FakeSystem& s) { s.folders.clear(); s.missingFolders.push_back("C:\\L"); }});
  for (const WriteFault& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystem system;
    system.folders.insert("C:\\L\\Data");
    // Applied after the folder is inserted, because the missing-folder case clears the folders
    // again.
    c.fault(system);
    EXPECT_FALSE(WriteJpegFile(system, kTarget, pixels.data(), 40, 30, 90));
    EXPECT_TRUE(system.files.empty());
  }
}

TEST(JpegFile, FailedWriteKeepsTheOldPicture) {
  const std::vector<uint8_t> pixels = Noise(40, 30);
  for (const WriteFault& c : kWriteFaults) {
    SCOPED_TRACE(c.what);
    FakeSystem system;
    system.folders.insert("C:\\L\\Data");
    system.files[kTarget] = "the old picture";
    c.fault(system);
    EXPECT_FALSE(WriteJpegFile(system, kTarget, pixels.data(), 40, 30, 90));
    EXPECT_EQ(system.files, (std::map<std::string, std::string>{{kTarget, "the old picture"}}));
  }
}

TEST(JpegFile, PictureThatCannotBeEncodedOpensNoFile) {
  FakeSystem system;
  system.folders.insert("C:\\L\\Data");
  EXPECT_FALSE(WriteJpegFile(system, kTarget, nullptr, 40, 30, 90));
  // The size is valid and just the pixels are null, so zero opens shows that encoding comes before
  // any access to the target.
  EXPECT_EQ(system.opens, 0);
}

// jpegenc: BMP files in both row orders give the encoder's bytes, the quality
// argument, and the errors for pictures it cannot take, none of which leave
// an output file behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/media/jpeg_encoder.h"
#include "tests/common/test_paths.h"
#include "tests/common/tool_run.h"

namespace {

// The tests run the built program from the build tree, so the jpegenc target must be built before
// them.
std::string JpegencPath() {
#ifdef _WIN32
  return BuildDir() + "\\tools\\jpegenc\\jpegenc.exe";
#else
  return BuildDir() + "/tools/jpegenc/jpegenc";
#endif
}

// Takes args by value because the program's path is put in front; callers pass only what a user
// would type after the program name.
ToolRun RunJpegenc(const ScratchDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), JpegencPath());
  return RunProgram(dir, std::move(args));
}

// Low byte first, as BMP stores numbers: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped.
void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8 & 0xFF);
}
// Low half first, so a pixel offset of 54 is stored as 36 00 00 00.
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// The defaults describe the plain file, 24-bit, uncompressed and bottom-up behind a 40-byte
// header. ExpectedJpeg relies on them for its fixed pixel offset.
struct BmpOptions {
  bool topDown = false;
  unsigned bitCount = 24;
  uint32_t compression = 0;
  uint32_t infoSize = 40;
  uint32_t gap = 0;  // bytes between the headers and the pixels
};

// Rows padded to 4 bytes; pixel (x, y) of the picture (top-down) has blue
// 3x+y, green 5y, red x*y.
std::string MakeBmp(int width, int height, const BmpOptions& o = {}) {
  // Rounds up to a multiple of 4: width 37 needs 111 bytes and gets 112, width 40 needs 120 and
  // stays. Three bytes per pixel are used whatever bitCount says, so the 8-bit and 32-bit files
  // differ in their header alone.
  const size_t rowSize = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  std::string s = "BM";
  // The file size field stays 0 even in files that must encode.
  Put32(s, 0);
  Put32(s, 0);
  // The offset counts from the start of the file: 14 + 40 + 0 = 54 by default, 14 + 124 + 6 = 144
  // for the version 5 case.
  Put32(s, 14 + o.infoSize + o.gap);
  Put32(s, o.infoSize);
  // This form has 16-bit dimensions and no place for topDown or compression, which are ignored
  // here.
  if (o.infoSize < 40) {  // the core header, or an unknown short one
    Put16(s, static_cast<unsigned>(width));
    Put16(s, static_cast<unsigned>(height));
    Put16(s, 1);
    Put16(s, o.bitCount);
  } else {
    Put32(s, static_cast<uint32_t>(width));
    // A negative height marks rows stored from the top down.
    Put32(s, static_cast<uint32_t>(o.topDown ? -height : height));
    Put16(s, 1);
    Put16(s, o.bitCount);
    Put32(s, o.compression);
    Put32(s, 0);
    Put32(s, 2835);
    Put32(s, 2835);
    Put32(s, 0);
    Put32(s, 0);
    if (o.infoSize > 40) s.append(o.infoSize - 40, '\0');
  }
  // Nonzero filler: a reader that ignored the pixel offset would take these bytes for pixels, and
  // the JPEG would differ.
  s.append(o.gap, '\x77');
  for (int i = 0; i < height; ++i) {
    // Row i of the file holds row y of the picture. Bottom-up with height 21, the first row
    // written is y = 20, so both orders describe the same picture.
    const int y = o.topDown ? i : height - 1 - i;
    std::string row(rowSize, '\0');
    for (int x = 0; x < width; ++x) {
      // Bytes go blue, green, red, and the casts keep the low 8 bits: at x = 36, y = 20 red is
      // 720, stored as 208.
      row[3 * x] = static_cast<char>(3 * x + y);
      row[3 * x + 1] = static_cast<char>(5 * y);
      row[3 * x + 2] = static_cast<char>(x * y);
    }
    s += row;
  }
  return s;
}

// The encoder's output for the bottom-up rows of MakeBmp.
std::string ExpectedJpeg(int width, int height, int quality) {
  const std::string bmp = MakeBmp(width, height);
  CJpegEncoder encoder(quality);
  std::vector<uint8_t> out(JpegCapacityFor(width, height));
  size_t length = 0;
  // 54 is where the pixels begin in a default MakeBmp file, 14 + 40; new defaults in BmpOptions
  // would need a new offset here.
  EXPECT_TRUE(encoder.Encode(reinterpret_cast<const uint8_t*>(bmp.data()) + 54, out.data(), out.size(), width, height,
                             &length));
  return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace

TEST(Jpegenc, EncodesEveryRowOrderAndHeaderLikeTheEncoder) {
  const struct {
    const char* what;
    BmpOptions options;
  } kCases[] = {
      {"bottom-up", {}},
      {"top-down", {.topDown = true}},
      {"core header", {.infoSize = 12}},
      {"version 5 header with a gap", {.infoSize = 124, .gap = 6}},
  };
  ScratchDir dir;
  // The tool is run below without a quality argument, so 90 here pins its default.
  const std::string expected = ExpectedJpeg(37, 21, 90);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteWholeFile(dir.file("in.bmp"), MakeBmp(37, 21, c.options));
    const ToolRun run = RunJpegenc(dir, {dir.file("in.bmp"), dir.file("out.jpg")});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(ReadWholeFile(dir.file("out.jpg")) == expected);
  }
}

TEST(Jpegenc, QualityArgumentAndReplacingAnOldFile) {
  ScratchDir dir;
  WriteWholeFile(dir.file("in.bmp"), MakeBmp(40, 30));
  // Far longer than the JPEG of a 40 x 30 picture, so an overwrite that kept the old tail would
  // show in the comparison.
  WriteWholeFile(dir.file("out.jpg"), std::string(100000, 'x'));
  const ToolRun run = RunJpegenc(dir, {dir.file("in.bmp"), dir.file("out.jpg"), "50"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(ReadWholeFile(dir.file("out.jpg")) == ExpectedJpeg(40, 30, 50));
  // Shows that the quality changes the bytes; otherwise the check above would pass even if the
  // argument were ignored.
  EXPECT_FALSE(ExpectedJpeg(40, 30, 50) == ExpectedJpeg(40, 30, 90));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);  // in, out, output.txt
}

TEST(Jpegenc, RefusesWhatItCannotEncodeAndWritesNothing) {
  std::string truncated = MakeBmp(20, 10);
  // A row is 60 bytes here, so one byte less leaves nine whole rows and 59 bytes of the tenth,
  // hence "row 9 of 10" below.
  truncated.resize(truncated.size() - 1);
  const struct {
    const char* what;
    std::string bmp;
    std::string message;
  } kCases[] = {
      {"not a BMP", "GIF89a and more bytes than a header", "not a BMP file"},
      {"empty", "", "not a BMP file"},
      {"8 bits", MakeBmp(4, 4, {.bitCount = 8}), "8 bits per pixel; only 24-bit pictures"},
      {"32 bits", MakeBmp(4, 4, {.bitCount = 32}), "32 bits per pixel"},
      {"compressed", MakeBmp(4, 4, {.compression = 3}), "compressed BMP"},
      {"unknown header", MakeBmp(4, 4, {.infoSize = 20}), "unknown BMP header (20 bytes)"},
      {"zero width", MakeBmp(0, 4), "out of range"},
      {"too wide", MakeBmp(70000, 1), "70000 x 1 out of range"},
      {"truncated pixels", truncated, "ends at pixel row 9 of 10"},
      {"truncated header", MakeBmp(4, 4).substr(0, 30), "header is truncated"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so no output of an earlier one can be mistaken for this one's.
    ScratchDir dir;
    WriteWholeFile(dir.file("in.bmp"), c.bmp);
    const ToolRun run = RunJpegenc(dir, {dir.file("in.bmp"), dir.file("out.jpg")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.jpg")));
    // The temporary file must be gone as well.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.jpg.jpegenc-tmp")));
  }
}

TEST(Jpegenc, UsageErrors) {
  ScratchDir dir;
  WriteWholeFile(dir.file("in.bmp"), MakeBmp(4, 4));
  // Too few arguments, qualities just outside 1 to 100, a number with text after it, and one
  // argument too many.
  const std::vector<std::vector<std::string>> kArgs = {
      {}, {dir.file("in.bmp")}, {dir.file("in.bmp"), dir.file("o.jpg"), "0"},
      {dir.file("in.bmp"), dir.file("o.jpg"), "101"}, {dir.file("in.bmp"), dir.file("o.jpg"), "9x"},
      {dir.file("in.bmp"), dir.file("o.jpg"), "90", "extra"}};
  for (const auto& args : kArgs) {
    SCOPED_TRACE(args.size());
    const ToolRun run = RunJpegenc(dir, args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("usage: jpegenc"), std::string::npos) << run.output;
  }
  // A missing input is a failure of the run, exit code 1, and not a usage error, exit code 2.
  const ToolRun missing = RunJpegenc(dir, {dir.file("none.bmp"), dir.file("o.jpg")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.output.find("cannot open"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.file("o.jpg")));
}

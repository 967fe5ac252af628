// "Get Clipboard" and "Set Clipboard" over a fake clipboard: the replies and
// their order, the JPEG written (decoded by djpeg), and every failure that
// must give "Get Error" without leaving a file behind.
#include "host/media/clipboard_exchange.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "host/media/jpeg_encoder.h"
#include "host/media/media_names.h"
#include "tests/host/fake_host.h"
#include "tests/common/test_paths.h"

namespace {

using Bytes = std::vector<uint8_t>;
const std::string kTarget = "C:\\Work\\Intro files\\image_paste_060307140509.jpg";

// An 8-bit bitmap: a grey ramp from left to right.
Bytes GreyRampDib(int width, int height) {
  const size_t rowSize = (static_cast<size_t>(width) + 3) / 4 * 4;
  Bytes b(40 + 256 * 4 + rowSize * height, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<uint32_t>(width));
  put32(8, static_cast<uint32_t>(height));
  b[12] = 1;
  b[14] = 8;
  for (uint32_t i = 0; i < 256; ++i) put32(40 + 4 * i, i << 16 | i << 8 | i);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b[40 + 1024 + rowSize * y + x] = static_cast<uint8_t>(x * 255 / (width - 1));
  return b;
}

// A 24-bit bitmap of noise, which no quantiser shrinks much.
Bytes NoiseDib24(int width, int height) {
  const size_t rowSize = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  Bytes b(40 + rowSize * height, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<uint32_t>(width));
  put32(8, static_cast<uint32_t>(height));
  b[12] = 1;
  b[14] = 24;
  uint32_t seed = 5;
  for (size_t i = 40; i < b.size(); ++i) {
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    b[i] = static_cast<uint8_t>(seed);
  }
  return b;
}

class ClipboardExchange : public ::testing::Test {
 protected:
  ClipboardExchange() { system.folders.insert("C:\\Work\\Intro files"); }
  void Get() {
    GetClipboardToMovie(movie, system, &clipboard, [this] {
      ++targetsMade;
      return kTarget;
    });
  }
  FakeMovie movie;
  FakeSystem system;
  FakeClipboard clipboard;
  int targetsMade = 0;
};

// Width and height from the JPEG's frame header.
std::pair<int, int> FrameSize(const std::string& jpeg) {
  for (size_t i = 2; i + 8 < jpeg.size();) {
    if (static_cast<uint8_t>(jpeg[i]) != 0xFF) return {-1, -1};
    const uint8_t marker = static_cast<uint8_t>(jpeg[i + 1]);
    const size_t length = static_cast<uint8_t>(jpeg[i + 2]) << 8 | static_cast<uint8_t>(jpeg[i + 3]);
    if (marker == 0xC0)
      return {static_cast<uint8_t>(jpeg[i + 7]) << 8 | static_cast<uint8_t>(jpeg[i + 8]),
              static_cast<uint8_t>(jpeg[i + 5]) << 8 | static_cast<uint8_t>(jpeg[i + 6])};
    i += 2 + length;
  }
  return {-1, -1};
}

#ifndef _WIN32
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// djpeg's reading of a JPEG file image: width, height and the RGB bytes.
bool Decode(const std::string& jpeg, int* width, int* height, Bytes* rgb) {
  ScratchDir dir;
  WriteWholeFile(dir.file("in.jpg"), jpeg);
  if (std::system(("djpeg -ppm " + Quote(dir.file("in.jpg")) + " > " + Quote(dir.file("out.ppm")) + " 2>/dev/null").c_str()) != 0)
    return false;
  std::string ppm = ReadWholeFile(dir.file("out.ppm"));
  int maxValue = 0, consumed = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", width, height, &maxValue, &consumed) != 3) return false;
  rgb->assign(ppm.begin() + consumed + 1, ppm.end());
  return rgb->size() == static_cast<size_t>(*width) * *height * 3;
}
#endif

}  // namespace

TEST_F(ClipboardExchange, TextAloneGivesTheTextPair) {
  clipboard.text = "caf\xE9 line\r\nnext";
  Get();
  EXPECT_EQ(movie.set, (Assignments{{"command", "Get Text"}, {"clipboardData", "caf\xE9 line\r\nnext"}}));
  EXPECT_EQ(targetsMade, 0);
  EXPECT_EQ(clipboard.calls, (std::vector<std::string>{"open", "close"}));
}

TEST_F(ClipboardExchange, A256ColourPictureBecomesAJpegOfItsSize) {
  clipboard.dib = GreyRampDib(37, 21);
  Get();
  EXPECT_EQ(movie.set, (Assignments{{"command", "Get Image"}, {"externalFile", kTarget}}));
  ASSERT_EQ(system.files.count(kTarget), 1u);
  EXPECT_EQ(FrameSize(system.files[kTarget]), (std::pair<int, int>{37, 21}));
#ifndef _WIN32
  int width = 0, height = 0;
  Bytes rgb;
  ASSERT_TRUE(Decode(system.files[kTarget], &width, &height, &rgb));
  EXPECT_EQ(width, 37);
  EXPECT_EQ(height, 21);
  // Grey from black on the left to white on the right.
  EXPECT_LT(rgb[10 * 37 * 3], 12);
  EXPECT_GT(rgb[10 * 37 * 3 + 36 * 3], 243);
  EXPECT_NEAR(rgb[10 * 37 * 3 + 18 * 3], 127, 10);
  EXPECT_NEAR(rgb[10 * 37 * 3 + 18 * 3 + 1], rgb[10 * 37 * 3 + 18 * 3 + 2], 4);
#endif
}

TEST_F(ClipboardExchange, TextAndPictureGiveBothPairsTextFirst) {
  clipboard.text = "both";
  clipboard.dib = GreyRampDib(8, 8);
  Get();
  EXPECT_EQ(movie.set, (Assignments{{"command", "Get Text"}, {"clipboardData", "both"},
                                    {"command", "Get Image"}, {"externalFile", kTarget}}));
}

TEST_F(ClipboardExchange, MetafilePictureIsEncodedWhenThereIsNoBitmap) {
  std::optional<Bitmap24> white = WhiteBitmap24(400, 400);
  ASSERT_TRUE(white);
  clipboard.metafile = *white;
  Get();
  EXPECT_EQ(movie.set, (Assignments{{"command", "Get Image"}, {"externalFile", kTarget}}));
  EXPECT_EQ(FrameSize(system.files[kTarget]), (std::pair<int, int>{400, 400}));
#ifndef _WIN32
  int width = 0, height = 0;
  Bytes rgb;
  ASSERT_TRUE(Decode(system.files[kTarget], &width, &height, &rgb));
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 400);
  EXPECT_GT(rgb[rgb.size() / 2], 250);
#endif
}

TEST_F(ClipboardExchange, EmptyOrHeldClipboardGivesGetErrorAlone) {
  Get();
  EXPECT_EQ(movie.set, (Assignments{{"command", "Get Error"}}));
  movie.set.clear();
  clipboard.text = "not reachable";
  clipboard.dib = GreyRampDib(4, 4);
  clipboard.heldElsewhere = true;
  Get();
  EXPECT_EQ(movie.set, (Assignments{{"command", "Get Error"}}));
  EXPECT_EQ(targetsMade, 0);
  movie.set.clear();
  GetClipboardToMovie(movie, system, nullptr, [] { return kTarget; });
  EXPECT_EQ(movie.set, (Assignments{{"command", "Get Error"}}));
}

// "Get Image" only for a file that is really there, whole.
TEST_F(ClipboardExchange, AFailedWriteGivesGetErrorAfterTheTextAndLeavesNoFile) {
  const struct {
    const char* what;
    FakeSystem::Faults faults;
  } kFaults[] = {
      {"not creatable", {.refuseNewIn = "C:\\Work\\Intro files\\"}},
      {"disk full", {.failWriteAfter = 100}},
      {"close fails", {.failClose = true}},
  };
  for (const auto& c : kFaults) {
    SCOPED_TRACE(c.what);
    movie.set.clear();
    system.files.clear();
    system.faults = c.faults;
    clipboard.text = "kept";
    clipboard.dib = GreyRampDib(64, 64);
    Get();
    EXPECT_EQ(movie.set, (Assignments{{"command", "Get Text"}, {"clipboardData", "kept"}, {"command", "Get Error"}}));
    EXPECT_TRUE(system.files.empty());
  }
}

TEST_F(ClipboardExchange, AnUnreadablePictureGivesGetErrorAndNoName) {
  clipboard.dib = GreyRampDib(16, 16);
  clipboard.dib->resize(clipboard.dib->size() - 1);
  Get();
  EXPECT_EQ(movie.set, (Assignments{{"command", "Get Error"}}));
  EXPECT_EQ(targetsMade, 0);
  EXPECT_TRUE(system.files.empty());
}

// The name it is given is written, also when a file took it meanwhile.
TEST_F(ClipboardExchange, TheTargetIsCreatedOrReplaced) {
  system.files[kTarget] = "older paste";
  clipboard.dib = GreyRampDib(8, 8);
  Get();
  EXPECT_EQ(movie.set, (Assignments{{"command", "Get Image"}, {"externalFile", kTarget}}));
  EXPECT_EQ(system.files[kTarget].substr(0, 2), "\xFF\xD8");
}

// Named as the program names them, pastes within one second never replace
// each other: the lecture may use the first already.
TEST_F(ClipboardExchange, PastesWithinOneSecondKeepEveryPicture) {
  system.seconds = 1141740309;  // 2006-03-07 14:05:09
  movie.variables["currentFile"] = "C:\\Work\\Intro.xvl";
  MediaNaming names(movie, system, system, "C:\\Temp\\");
  auto paste = [&] {
    GetClipboardToMovie(movie, system, &clipboard, [&] { return names.NewFileName("image", "paste", "jpg"); });
  };
  clipboard.dib = GreyRampDib(8, 8);
  paste();
  clipboard.dib = GreyRampDib(16, 4);
  paste();
  EXPECT_EQ(movie.Variables(), (Assignments{{"command", "Get Image"}, {"externalFile", kTarget},
                                            {"command", "Get Image"},
                                            {"externalFile", "C:\\Work\\Intro files\\image_paste_060307140510.jpg"}}));
  EXPECT_EQ(FrameSize(system.files[kTarget]), (std::pair<int, int>{8, 8}));
  EXPECT_EQ(FrameSize(system.files["C:\\Work\\Intro files\\image_paste_060307140510.jpg"]),
            (std::pair<int, int>{16, 4}));
}

// The raw size the picture's header gives is no bound for its JPEG: a tiny
// or noisy picture encodes to more bytes than its pixels take.
TEST_F(ClipboardExchange, PicturesWhoseJpegOutgrowsTheirPixelsStillEncode) {
  for (int side : {1, 2, 8, 16}) {
    SCOPED_TRACE(side);
    Bytes dib = NoiseDib24(side, side);
    const size_t raw = dib.size() - 40;
    movie.set.clear();
    system.files.clear();
    clipboard.dib = std::move(dib);
    Get();
    EXPECT_EQ(movie.set, (Assignments{{"command", "Get Image"}, {"externalFile", kTarget}}));
    const std::string& jpeg = system.files[kTarget];
    EXPECT_GT(jpeg.size(), raw);
    EXPECT_LE(jpeg.size(), JpegCapacityFor(side, side));
    EXPECT_EQ(FrameSize(jpeg), (std::pair<int, int>{side, side}));
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
  }
}

// A rendered picture with fewer rows than its size says, or one too large
// for a JPEG frame: "Get Error", no name asked for, no file.
TEST_F(ClipboardExchange, APictureTheEncoderCannotTakeGivesGetErrorAndNoName) {
  const Bitmap24 kCases[] = {{4, 4, Bytes(10)}, {70000, 1, Bytes(Bitmap24RowSize(70000))}, {0, 0, Bytes()}};
  for (const Bitmap24& picture : kCases) {
    SCOPED_TRACE(picture.width);
    movie.set.clear();
    clipboard.metafile = picture;
    Get();
    EXPECT_EQ(movie.set, (Assignments{{"command", "Get Error"}}));
  }
  EXPECT_EQ(targetsMade, 0);
  EXPECT_TRUE(system.files.empty());
}

TEST(ClipboardMetafile, SizeInScreenPixelsOr400Square) {
  EXPECT_EQ(MetafilePixelSize(2540, 5080, 96, 96), (PixelSize{96, 192}));
  EXPECT_EQ(MetafilePixelSize(1000, 1000, 96, 120), (PixelSize{38, 47}));  // rounded
  EXPECT_EQ(MetafilePixelSize(0, 5080, 96, 96), (PixelSize{400, 400}));
  EXPECT_EQ(MetafilePixelSize(2540, 0, 96, 96), (PixelSize{400, 400}));
  EXPECT_EQ(MetafilePixelSize(-2540, -2540, 96, 96), (PixelSize{400, 400}));  // only a proportion
  EXPECT_EQ(MetafilePixelSize(10, 10, 96, 96), (PixelSize{400, 400}));        // under half a pixel
}

TEST(ClipboardSetText, RepliesSetOkOnlyWhenPlaced) {
  FakeMovie movie;
  FakeClipboard clipboard;
  SetClipboardFromMovie(movie, &clipboard, "caf\xE9");
  EXPECT_EQ(clipboard.text, "caf\xE9");
  SetClipboardFromMovie(movie, &clipboard, "");
  EXPECT_EQ(clipboard.text, "");
  clipboard.failSet = true;
  SetClipboardFromMovie(movie, &clipboard, "lost");
  clipboard.failSet = false;
  clipboard.heldElsewhere = true;
  SetClipboardFromMovie(movie, &clipboard, "lost too");
  EXPECT_EQ(clipboard.text, "");
  SetClipboardFromMovie(movie, nullptr, "nowhere");
  EXPECT_EQ(movie.set, (Assignments{{"command", "Set OK"}, {"command", "Set OK"}, {"command", "Set Error"},
                                    {"command", "Set Error"}, {"command", "Set Error"}}));
  EXPECT_FALSE(clipboard.isOpen);
}

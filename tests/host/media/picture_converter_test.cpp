// Picture conversion: the drawn picture encoded at quality 90 and written
// whole, or nothing and false.
#include "host/media/picture_converter.h"

#include <gtest/gtest.h>

#include "host/media/jpeg_encoder.h"
#include "tests/host/media/fake_conversion.h"

namespace {

// Runs CPictureConverter with fake drawing services and a fake file system, and compares the
// target file with a direct encoding of the same drawn picture. A source is known by its entry in
// services.pictures, which gives its size; a path without an entry stands for a file that is no
// picture. Failures must return false and leave no target behind.
const std::string kTarget = "C:\\L\\Intro files\\image_photo_060307140509.jpg";

// The colour 200, 100, 50 has to match what the fake services draw, or the byte comparisons fail.
std::string ExpectedJpeg(int width, int height) {
  FakeRenderedPicture picture(width, height, 200, 100, 50);
  std::vector<uint8_t> out(JpegCapacityFor(width, height));
  size_t length = 0;
  EXPECT_TRUE(CJpegEncoder(90).Encode(picture.Pixels(), out.data(), out.size(), width, height, &length));
  return std::string(reinterpret_cast<const char*>(out.data()), length);
}

class Pictures : public ::testing::Test {
 protected:
  Pictures() {
    system.folders.insert("C:\\L\\Intro files");
    // A row of 37 pixels takes 111 bytes and is padded to 112, and neither side is a multiple of
    // 8.
    services.pictures["D:\\photo.bmp"] = {37, 21};
  }
  bool Convert(const std::string& source) { return CPictureConverter(services, system).ConvertToJpeg(source, kTarget); }
  FakeSystem system;
  FakeConversionServices services;
};

}  // namespace

TEST_F(Pictures, WritesTheEncodedBitmapAtQuality90) {
  ASSERT_TRUE(Convert("D:\\photo.bmp"));
  const std::string& jpeg = system.files[kTarget];
  EXPECT_EQ(jpeg, ExpectedJpeg(37, 21));
  // Stops the test before size() - 2 could wrap around on an empty file.
  ASSERT_GT(jpeg.size(), 200u);
  // FF D8 opens a JPEG stream and FF D9 ends it, so a cut-off file would fail here.
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
}

TEST_F(Pictures, ReplacesAnExistingTarget) {
  system.files[kTarget] = std::string(100000, 'x');
  ASSERT_TRUE(Convert("D:\\photo.bmp"));
  EXPECT_EQ(system.files[kTarget], ExpectedJpeg(37, 21));
}

TEST_F(Pictures, NothingWrittenWhenNotAPicture) {
  EXPECT_FALSE(Convert("D:\\notes.txt"));
  EXPECT_EQ(system.files.count(kTarget), 0u);
  // Drawing comes before opening the target, so a source that is no picture leaves the disk
  // untouched.
  EXPECT_EQ(system.opens, 0);
}

TEST_F(Pictures, PicturesTheEncoderCannotTakeAreRefused) {
  for (FakePicture size : {FakePicture{0, 10}, FakePicture{10, 0}, FakePicture{70000, 1}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    services.pictures["D:\\odd.gif"] = size;
    EXPECT_FALSE(Convert("D:\\odd.gif"));
    EXPECT_EQ(system.files.count(kTarget), 0u);
  }
}

TEST_F(Pictures, TargetThatCannotBeWrittenIsFalseAndLeavesNoPart) {
  struct Case {
    const char* what;
    void (*fault)(FakeSystem&);
  } cases[] = {
      {"not creatable", [](FakeSystem& s) { s.faults.refuseNewIn = "C:\\L\\Intro files\\"; }},
      {"folder missing", [](FakeSystem& s) { s.folders.clear(); s.missingFolders.push_back("C:\\L"); }},
      {"disk full", [](FakeSystem& s) { s.faults.failWriteAfter = 100; }},
      {"close fails", [](FakeSystem& s) { s.faults.failClose = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Hides the fixture's system so that faults do not carry over to the next case; the Convert
    // helper would use the fixture's, hence the direct call.
    FakeSystem system;
    system.folders.insert("C:\\L\\Intro files");
    c.fault(system);
    EXPECT_FALSE(CPictureConverter(services, system).ConvertToJpeg("D:\\photo.bmp", kTarget));
    EXPECT_EQ(system.files.count(kTarget), 0u);
  }
}

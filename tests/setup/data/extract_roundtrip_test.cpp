// The extractor reads back what the chunk and slice writers wrote: every
// compression method, encrypted and not, in one file, one slice and many;
// skipping forward inside a chunk, reopening it for a backward request, the
// MD5 check and the key rules; and the one extractor of a run.
#include <gtest/gtest.h>

#include "extract_test_support.h"
#include "setup/data/setup_password.h"
#include "setup/foundation/real_system_api.h"

using namespace extract_test;

namespace {

struct RoundTripCase {
  const char* what;
  Layout layout;
  bool expectManySlices;
};

std::vector<RoundTripCase> RoundTripCases() {
  std::vector<RoundTripCase> cases;
  for (int method = 0; method <= 3; method++) {
    for (bool encrypted : {false, true}) {
      Layout layout;
      layout.method = method;
      if (encrypted) layout.password = u"p\u00E4ss \u65E5\u672C";  // not representable in one ANSI code page
      Layout oneFile = layout;
      oneFile.oneFile = true;
      cases.push_back({"one file", oneFile, false});
      cases.push_back({"one slice", layout, false});
      Layout many = layout;
      many.sliceSize = 3000;
      cases.push_back({"slices of 3000 bytes", many, true});
    }
  }
  return cases;
}

class ExtractRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadMarkedMessages();
    LastDiskFolder().clear();
  }
  ScratchDir scratch;
};

TEST_F(ExtractRoundTrip, EveryMethodEncryptedOrNotInEveryLayout) {
  for (const auto& c : RoundTripCases()) {
    SCOPED_TRACE(std::string(codec_test::MethodName(c.layout.method)) +
                 (c.layout.password.empty() ? "" : " encrypted") + ", " + c.what);
    ScratchDir dir;
    const FileSet set = WriteFileSet(dir.path(), c.layout);
    if (c.expectManySlices) {
      EXPECT_GT(set.sliceCount, 2u);
      EXPECT_GT(set.locations.back().LastSlice, set.locations.back().FirstSlice);
    } else {
      EXPECT_EQ(set.sliceCount, 1u);
    }
    TFileExtractor extractor(SettingsFor(set, c.layout), RealSystemFiles(), RealSystemApi().memory);
    extractor.SetCryptKey(c.layout.password);
    for (size_t i = 0; i < set.locations.size(); i++) {
      SCOPED_TRACE("file " + std::to_string(i));
      EXPECT_EQ(Extract(extractor, set.locations[i], dir.file("out")), set.contents[i]);
    }
  }
}

TEST_F(ExtractRoundTrip, ChunkHeadersStayInOneSliceAndOffsetsCountTheSliceHeader) {
  // Tiny slices put chunk starts close to slice ends.
  Layout layout;
  layout.method = kCompressStored;
  layout.compressed = false;
  layout.password = u"x";
  layout.sliceSize = 40;
  const std::vector<std::vector<std::string>> chunks = {{"abcdefghijklmnopqrstu"}, {"0123456789"}, {"z"}};
  const FileSet set = WriteFileSet(scratch.path(), layout, chunks);
  for (const auto& location : set.locations) {
    EXPECT_GE(location.StartOffset, kSliceHeaderSize);
    EXPECT_LE(location.StartOffset + kChunkIdentifierSize + kChunkSaltSize, 40u);
  }
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  extractor.SetCryptKey(layout.password);
  for (size_t i = 0; i < set.locations.size(); i++) {
    EXPECT_EQ(Extract(extractor, set.locations[i], scratch.file("out")), set.contents[i]);
  }
}

TEST_F(ExtractRoundTrip, FilesOfAChunkInStoredOrderNeedNoSkippingAndBackwardReopens) {
  Layout layout;
  const FileSet set = WriteFileSet(scratch.path(), layout);
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  int skips = 0;
  auto countSkips = [&](uint32_t bytes) { skips += bytes == 0; };

  // Straight to the second file: the first one's bytes are skipped.
  EXPECT_EQ(Extract(extractor, set.locations[1], scratch.file("out"), true, countSkips), set.contents[1]);
  EXPECT_GT(skips, 0);
  // The empty third file follows at once.
  skips = 0;
  EXPECT_EQ(Extract(extractor, set.locations[2], scratch.file("out"), true, countSkips), "");
  EXPECT_EQ(skips, 0);
  // Backwards: the chunk is read again from its start.
  EXPECT_EQ(Extract(extractor, set.locations[0], scratch.file("out"), true, countSkips), set.contents[0]);
  EXPECT_EQ(skips, 0);
  // Stored order from there: no skipping.
  EXPECT_EQ(Extract(extractor, set.locations[1], scratch.file("out"), true, countSkips), set.contents[1]);
  EXPECT_EQ(skips, 0);
}

TEST_F(ExtractRoundTrip, ProgressCountsEveryByteWritten) {
  Layout layout;
  const FileSet set = WriteFileSet(scratch.path(), layout);
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  uint64_t written = 0;
  uint32_t largest = 0;
  Extract(extractor, set.locations[3], scratch.file("out"), true, [&](uint32_t n) {
    written += n;
    largest = std::max(largest, n);
  });
  EXPECT_EQ(written, set.contents[3].size());
  EXPECT_EQ(largest, 65536u);
}

TEST_F(ExtractRoundTrip, DestinationIsSizedToTheFileEvenWhenItWasLonger) {
  Layout layout;
  const FileSet set = WriteFileSet(scratch.path(), layout);
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  WriteWholeFile(scratch.file("out"), std::string(300000, 'x'));
  {
    TFile out(RealSystemFiles(), scratch.file("out"), FileCreateDisposition::OpenExisting, FileAccess::ReadWrite,
              FileSharing::None);
    extractor.SeekTo(set.locations[0], {});
    extractor.DecompressFile(set.locations[0], out, true, {});
  }
  EXPECT_EQ(ReadWholeFile(scratch.file("out")), set.contents[0]);
}

TEST_F(ExtractRoundTrip, Md5MismatchIsCorruptUnlessVerificationIsOff) {
  Layout layout;
  FileSet set = WriteFileSet(scratch.path(), layout);
  set.locations[0].MD5[5] ^= 1;
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  EXPECT_EQ(RaisedText([&] { Extract(extractor, set.locations[0], scratch.file("out")); }), CorruptedText());
  EXPECT_EQ(Extract(extractor, set.locations[0], scratch.file("out"), false), set.contents[0]);
}

TEST_F(ExtractRoundTrip, WrongPasswordIsCorruptForEveryMethod) {
  for (int method = 0; method <= 3; method++) {
    SCOPED_TRACE(codec_test::MethodName(method));
    ScratchDir dir;
    Layout layout;
    layout.method = method;
    layout.password = u"right";
    const FileSet set = WriteFileSet(dir.path(), layout);
    TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
    extractor.SetCryptKey(u"wrong");
    EXPECT_EQ(RaisedText([&] { Extract(extractor, set.locations[3], dir.file("out")); }), CorruptedText());
    // The same extractor with the right key starts the chunk afresh.
    extractor.SetCryptKey(u"right");
    EXPECT_EQ(Extract(extractor, set.locations[3], dir.file("out")), set.contents[3]);
  }
}

TEST_F(ExtractRoundTrip, EncryptedChunkWithoutKeyIsAnInternalError) {
  Layout layout;
  layout.password = u"secret";
  const FileSet set = WriteFileSet(scratch.path(), layout);
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  EXPECT_EQ(RaisedText([&] { extractor.SeekTo(set.locations[0], {}); }),
            Utf16ToUtf8(ActiveMessages().FormatMessageText(
                Msg::ErrorInternal, {"Cannot read an encrypted file before the key has been set"})));
}

TEST_F(ExtractRoundTrip, DecompressFileRefusesWhenNotAtTheFilesData) {
  Layout layout;
  const FileSet set = WriteFileSet(scratch.path(), layout);
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  const std::string expected = Utf16ToUtf8(ActiveMessages().FormatMessageText(
      Msg::ErrorInternal, {"DecompressFile: the extractor is not at the file's data"}));
  TFile out(RealSystemFiles(), scratch.file("out"), FileCreateDisposition::CreateAlways, FileAccess::ReadWrite,
            FileSharing::None);
  EXPECT_EQ(RaisedText([&] { extractor.DecompressFile(set.locations[0], out, true, {}); }), expected);
  extractor.SeekTo(set.locations[0], {});
  EXPECT_EQ(RaisedText([&] { extractor.DecompressFile(set.locations[1], out, true, {}); }), expected);
  extractor.DecompressFile(set.locations[0], out, true, {});
}

TEST_F(ExtractRoundTrip, PasswordBytesAreUtf16LittleEndian) {
  EXPECT_EQ(PasswordBytes(u"A\u00E4\u65E5"), std::string("A\0\xE4\0\xE5\x65", 6));
  const TChunkSalt salt{1, 2, 3, 4, 5, 6, 7, 8};
  std::string keyInput(reinterpret_cast<const char*>(salt.data()), salt.size());
  keyInput += std::string("A\0", 2);
  EXPECT_EQ(FileDataChunkKey(salt, u"A"), MD5Buf(keyInput));
}

// A decryption module's table in force is the one the extractor uses.
int cryptCalls = 0;
void ZELK_MODULE_CALL CountingCrypt(TArcFourContext* context, const void* source, void* destination, uint32_t count) {
  cryptCalls++;
  LinkedArcFourFunctions().ArcFourCrypt(context, source, destination, count);
}

TEST_F(ExtractRoundTrip, DecryptsThroughTheActiveArcFourTable) {
  Layout layout;
  layout.password = u"pw";
  const FileSet set = WriteFileSet(scratch.path(), layout);
  TArcFourFunctions counting = LinkedArcFourFunctions();
  counting.ArcFourCrypt = &CountingCrypt;
  SetActiveArcFourFunctions(&counting);
  cryptCalls = 0;
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  extractor.SetCryptKey(layout.password);
  const std::string first = Extract(extractor, set.locations[0], scratch.file("out"));
  SetActiveArcFourFunctions(nullptr);
  EXPECT_EQ(first, set.contents[0]);
  EXPECT_GE(cryptCalls, 2);  // the dropped key stream and at least one read
}

TEST(FileExtractor, TheRunHasOneExtractor) {
  int made = 0;
  auto settings = [&] {
    made++;
    return TFileExtractorSettings{};
  };
  TFileExtractor& first = FileExtractor(settings, RealSystemFiles(), RealSystemApi().memory);
  EXPECT_EQ(&FileExtractor(settings, RealSystemFiles(), RealSystemApi().memory), &first);
  EXPECT_EQ(made, 1);
  FreeFileExtractor();
  FileExtractor(settings, RealSystemFiles(), RealSystemApi().memory);
  EXPECT_EQ(made, 2);
  FreeFileExtractor();
}

}  // namespace

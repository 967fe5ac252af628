// ExtractTemporaryFile: the entry found by its destination file name (braces
// doubled, case ignored, external files passed over), written checked into the
// temporary folder with its time and attributes, and nothing left on failure.
#include "setup/data/extract_temporary.h"
#include "setup/foundation/real_system_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "extract_test_support.h"
#include "tests/common/file_times.h"
#include "tests/common/forwarding_system_files.h"

using namespace extract_test;

namespace {

// The tests call ExtractTemporaryFile on one stored file set and a list of four entries, where an
// entry's location number tells which contents must come out, and -1 marks an external entry
// without stored data. They check the returned path, the bytes, the time and attributes, and how
// many files remain in the temporary folder. SetUp copies the locations from the set into the
// setup data, so a test can spoil the copy while the set still holds the right contents.
TSetupFileEntry FileEntry(const std::string& destName, int32_t location) {
  TSetupFileEntry entry;
  entry.DestName = destName;
  entry.LocationEntry = location;
  return entry;
}

class ExtractTemporary : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadMarkedMessages();
    set = WriteFileSet(media.path(), layout);
    // The flag and time must be set before the locations are copied into the setup data below, or
    // the extraction would not see them.
    set.locations[3].Flags.Include(TSetupFileLocationFlag::TimeStampInUTC);
    set.locations[3].TimeStamp = 0x01D5123456789ABCull;  // 100-ns units survive on both platforms
    data.FileLocations = set.locations;
    // The first two entries share a file name apart from case. The external one comes first, so a
    // search that stopped at the first match would find no data.
    data.Files = {FileEntry("{app}\\Tool.dll", -1), FileEntry("{tmp}\\TOOL.DLL", 3),
                  FileEntry("{app}\\My{{Data.bin", 0), FileEntry("{app}\\readme.txt", 1)};
    data.Files[1].Attribs = kFileAttributeReadOnly;
  }
  // Windows refuses to delete read-only files, so the attribute is cleared before the scratch
  // folder is removed.
  void TearDown() override {
    for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
      SetFileAttributesRedir(false, entry.path().string(), kFileAttributeNormal);
    }
  }

  // Counts whatever lies in the folder, so a partial file left under another name shows up too.
  size_t FilesInTemp() {
    return size_t(
        std::distance(std::filesystem::directory_iterator(temp.path()), std::filesystem::directory_iterator()));
  }

  Layout layout;
  ScratchDir media, temp;
  FileSet set;
  TSetupData data;
};

TEST_F(ExtractTemporary, FindsTheFirstEntryWithDataByNameIgnoringCase) {
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  const std::string path = ExtractTemporaryFile(extractor, RealSystemFiles(), RealSystemApi().clock, data, temp.path(), false, "tool.dll");
  // The file takes the name as asked for, not the stored "TOOL.DLL".
  EXPECT_EQ(path, temp.file("tool.dll"));
  EXPECT_EQ(ReadWholeFile(path), set.contents[3]);
  EXPECT_EQ(LastWriteTime(path), 0x01D5123456789ABCull);
  EXPECT_TRUE(GetFileAttributesRedir(false, path) & kFileAttributeReadOnly);
  EXPECT_EQ(FilesInTemp(), 1u);
  // Again over the read-only file of the first call.
  ExtractTemporaryFile(extractor, RealSystemFiles(), RealSystemApi().clock, data, temp.path(), false, "tool.dll");
  EXPECT_EQ(ReadWholeFile(path), set.contents[3]);
}

TEST_F(ExtractTemporary, BracesInTheNameMatchTheStoredDoubledOnes) {
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  // The single brace is doubled for the search, giving "my{{data.bin", which equals the stored
  // name apart from case. The file written keeps the single brace.
  const std::string path = ExtractTemporaryFile(extractor, RealSystemFiles(), RealSystemApi().clock, data, temp.path(), false, "my{data.bin");
  EXPECT_EQ(path, temp.file("my{data.bin"));
  EXPECT_EQ(ReadWholeFile(path), set.contents[0]);
}

TEST_F(ExtractTemporary, AnExistingFileIsReplaced) {
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  WriteWholeFile(temp.file("readme.txt"), "old");
  ExtractTemporaryFile(extractor, RealSystemFiles(), RealSystemApi().clock, data, temp.path(), false, "readme.txt");
  EXPECT_EQ(ReadWholeFile(temp.file("readme.txt")), set.contents[1]);
  EXPECT_EQ(FilesInTemp(), 1u);
}

TEST_F(ExtractTemporary, UnknownNameIsAnInternalErrorWithTheNameAsGiven) {
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  // The message must show the single brace as the caller wrote it, not the doubled form used for
  // the search.
  EXPECT_EQ(RaisedText([&] { ExtractTemporaryFile(extractor, RealSystemFiles(), RealSystemApi().clock, data, temp.path(), false, "no{such"); }),
            Utf16ToUtf8(ActiveMessages().FormatMessageText(
                Msg::ErrorInternal, {"ExtractTemporaryFile: The file \"no{such\" was not found"})));
  // A name that is not a plain file name never matches.
  data.Files.push_back(FileEntry("{app}\\/../up.txt", 0));
  // An entry with just this name has been added, so the refusal comes from the form of the name,
  // which would lead out of the temporary folder.
  const std::string escaping =
      RaisedText([&] { ExtractTemporaryFile(extractor, RealSystemFiles(), RealSystemApi().clock, data, temp.path(), false, "/../up.txt"); });
  EXPECT_NE(escaping.find("was not found"), std::string::npos);
  data.Files.pop_back();
  // The external entry alone does not count.
  data.Files.erase(data.Files.begin() + 1);
  // Index 1 held the entry with data; what remains for this name is the external one at index 0.
  EXPECT_NE(
      RaisedText([&] { ExtractTemporaryFile(extractor, RealSystemFiles(), RealSystemApi().clock, data, temp.path(), false, "tool.dll"); }).find("was not found"),
      std::string::npos);
}

TEST_F(ExtractTemporary, Md5MismatchLeavesNothingUnlessTheEntrySaysNoVerify) {
  // Only the expected sum is changed and the stored data stays intact, so the unverified
  // extraction further down can still give the right contents.
  data.FileLocations[1].MD5[0] ^= 1;
  WriteWholeFile(temp.file("readme.txt"), "previous");
  TFileExtractor extractor(SettingsFor(set, layout), RealSystemFiles(), RealSystemApi().memory);
  EXPECT_EQ(RaisedText([&] { ExtractTemporaryFile(extractor, RealSystemFiles(), RealSystemApi().clock, data, temp.path(), false, "readme.txt"); }),
            CorruptedText());
  // The earlier file stays as it was and no partial file is left.
  EXPECT_EQ(ReadWholeFile(temp.file("readme.txt")), "previous");
  EXPECT_EQ(FilesInTemp(), 1u);

  data.Files[3].Options.Include(TSetupFileOption::NoVerify);
  ExtractTemporaryFile(extractor, RealSystemFiles(), RealSystemApi().clock, data, temp.path(), false, "readme.txt");
  EXPECT_EQ(ReadWholeFile(temp.file("readme.txt")), set.contents[1]);
}

TEST_F(ExtractTemporary, AFailedMoveLeavesTheEarlierFileAsItWas) {
  // The real files, but the replacing move fails once, as it does when
  // another program holds the file.
  class ReplaceFailsOnce final : public ForwardingSystemFiles {
   public:
    using ForwardingSystemFiles::ForwardingSystemFiles;
    // The first call fails without touching either file; later calls go through to the real move.
    bool Replace(bool r, const std::string& a, const std::string& b) override {
      if (failed_) return inner_.Replace(r, a, b);
      failed_ = errorPending_ = true;
      return false;
    }
    // The failure's code, asked for right after it.
    uint32_t LastError() override { return std::exchange(errorPending_, false) ? 5 : inner_.LastError(); }

   private:
    // The error is pending for a single LastError call, so later queries get the real code again.
    bool failed_ = false, errorPending_ = false;
  } files(RealSystemFiles());
  TFileExtractor extractor(SettingsFor(set, layout), files, RealSystemApi().memory);
  WriteWholeFile(temp.file("tool.dll"), "earlier");
  // The earlier file is read-only, so the test also shows that a failed replacement leaves this
  // attribute set.
  SetFileAttributesRedir(false, temp.file("tool.dll"), kFileAttributeReadOnly);
  EXPECT_EQ(RaisedText([&] {
              ExtractTemporaryFile(extractor, files, RealSystemApi().clock, data, temp.path(), false, "tool.dll");
            }),
            Utf16ToUtf8(FunctionFailedMessage("MoveFileEx", 5)));
  EXPECT_EQ(ReadWholeFile(temp.file("tool.dll")), "earlier");
  EXPECT_TRUE(GetFileAttributesRedir(false, temp.file("tool.dll")) & kFileAttributeReadOnly);
  EXPECT_EQ(FilesInTemp(), 1u);
  // The next call replaces it.
  ExtractTemporaryFile(extractor, files, RealSystemApi().clock, data, temp.path(), false, "tool.dll");
  EXPECT_EQ(ReadWholeFile(temp.file("tool.dll")), set.contents[3]);
}

TEST(DoubleBraces, LeavesBracesThatTrailALeadByte) {
  TSetupHeader header;
  // Each brace is doubled by itself, so a pair that is already doubled becomes four.
  EXPECT_EQ(DoubleBraces(header, "a{b{{c"), "a{{b{{{{c");
  // LeadBytes is a bit set with eight values to a byte: 0x81 is bit 1 of byte 16.
  header.LeadBytes[0x81 >> 3] |= 1 << (0x81 & 7);
  // The first brace is the second half of a two-byte character and stays single; the last follows
  // a plain "x" and is doubled.
  EXPECT_EQ(DoubleBraces(header, "\x81{x{"), "\x81{x{{");
  // A lead byte at the very end has no trail byte after it and must come out unchanged.
  EXPECT_EQ(DoubleBraces(header, "x\x81"), "x\x81");
}

}  // namespace

// Damaged setup data: records cut at every byte, lengths and counts that
// cannot fit, wrong identifiers and a missing data file, each ending in its
// own error and never in a crash or a read past the data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "setup_data_test_support.h"
#include "setup/data/byte_source.h"
#include "setup/data/compress.h"
#include "setup/data/setup_data.h"
#include "setup/data/setup_lists.h"
#include "setup/data/setup_records.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/real_system_api.h"
#include "tests/common/test_paths.h"
#include "tools/setupwriter/compressed_block_writer.h"
#include "tools/setupwriter/record_writer.h"
#include "tools/setupwriter/setup_data_writer.h"

namespace {

using setup_data_test::SmallSetupData;

// The error text a call ends with; empty when it does not fail.
template <class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// Header plus every list, read as the setup data reader reads block 1.
void ReadAllRecords(TByteSource& source) {
  TSetupData data;
  ReadSetupRecord(source, data.Header);
  ForEachSetupList([&](const auto& list) { ReadSetupList(source, list, &setup_data_test::kWindowsXPSP2, data); });
  data.WizardImage = ReadByteString(source);
  data.WizardSmallImage = ReadByteString(source);
}

// A list with one short record of each kind, so every cut falls in a few
// bytes of every kind's strings and fixed part.
TSetupData TinySetupData() {
  TSetupData data;
  data.Header.AppName = "A";
  data.Languages.resize(1);
  data.Languages[0].LanguageName = u"L";
  data.CustomMessages.resize(1);
  data.Permissions.resize(1);
  data.Types.resize(1);
  data.Components.resize(1);
  data.Tasks.resize(1);
  data.Dirs.resize(1);
  data.Files.resize(1);
  data.Files[0].DestName = "x";
  data.Shortcuts.resize(1);
  data.IniEntries.resize(1);
  data.RegistryEntries.resize(1);
  data.InstallDeleteEntries.resize(1);
  data.UninstallDeleteEntries.resize(1);
  data.RunEntries.resize(1);
  data.UninstallRunEntries.resize(1);
  data.WizardImage = "BM";
  return data;
}

TEST(RecordDamage, CutAtEveryByteOfARecordList) {
  const std::string payload = SetupDataBlock1Payload(TinySetupData());
  {
    TMemoryByteSource whole(payload.data(), payload.size());
    ASSERT_NO_THROW(ReadAllRecords(whole));
    EXPECT_EQ(whole.Remaining(), 0u);
  }
  for (size_t cut = 0; cut < payload.size(); cut++) {
    SCOPED_TRACE(cut);
    // A copy of exactly the cut length, so a read past it shows under ASan.
    const std::string damaged = payload.substr(0, cut);
    TMemoryByteSource source(damaged.data(), damaged.size());
    EXPECT_THROW(ReadAllRecords(source), ECompressDataError);
  }
}

std::string LengthBytes(uint32_t n) { return {char(n), char(n >> 8), char(n >> 16), char(n >> 24)}; }

TEST(RecordDamage, LengthsThatCannotFit) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::string validTail(27 * 4 + 178, '\0');
  const Case cases[] = {
      {"first string claims 4 GB", LengthBytes(0xFFFFFFFF) + validTail},
      {"first string one byte longer than the data", LengthBytes(uint32_t(validTail.size() + 1)) + validTail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryByteSource source(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(ErrorOf([&] { ReadSetupRecord<TSetupHeader>(source); }), kDamagedRecordText);
  }
}

// Over a source that cannot tell what is left (a block), a huge length only
// fails when the data runs out; it must not claim its size up front.
class UnsizedSource : public TByteSource {
 public:
  explicit UnsizedSource(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t Read(void* buffer, size_t count) override {
    const size_t n = std::min(count, bytes_.size() - next_);
    std::memcpy(buffer, bytes_.data() + next_, n);
    next_ += n;
    return n;
  }

 private:
  std::string bytes_;
  size_t next_ = 0;
};

TEST(RecordDamage, HugeLengthOverAnUnsizedSourceFailsWhenTheDataEnds) {
  UnsizedSource source(LengthBytes(0xFFFFFFF0) + std::string(100000, 'x'));
  EXPECT_EQ(ErrorOf([&] { ReadByteString(source); }), kDamagedRecordText);
}

TEST(RecordDamage, HugeCountDoesNotReserveForRecordsThatAreNotThere) {
  const std::string one = SetupRecordBytes(TSetupFileEntry{});
  TMemoryByteSource source(one.data(), one.size());
  std::vector<TSetupFileEntry> list;
  EXPECT_THROW(ReadFilteredEntryList(source, 0xFFFFFFFF, setup_data_test::kWindowsXPSP2, list), ECompressDataError);
  EXPECT_LE(list.capacity(), 1u);
  UnsizedSource unsized(one);
  EXPECT_THROW(ReadEntryList(unsized, 0xFFFFFFFF, list), ECompressDataError);
  EXPECT_LE(list.capacity(), 4096u);
}

TEST(RecordDamage, OddLengthUtf16LanguageName) {
  std::string bytes = LengthBytes(0) + LengthBytes(3) + "abc" + std::string(8 * 4 + 24, '\0');
  TMemoryByteSource source(bytes.data(), bytes.size());
  EXPECT_EQ(ErrorOf([&] { ReadSetupRecord<TSetupLanguageEntry>(source); }), kDamagedRecordText);
}

// ---- The whole container through files.

std::string WriteDataFile(const ScratchDir& dir, const TSetupData& data) {
  const std::string name = dir.file("setup-0.bin");
  TFile file(RealSystemFiles(), name, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite, FileSharing::None);
  WriteSetupData(file, data);
  return name;
}

std::string ReadDataFileError(const std::string& name, uint64_t offset = 0) {
  return ErrorOf([&] {
    TFile file(RealSystemFiles(), name, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
    TSetupDataReadOptions options;
    options.RunningWindows = setup_data_test::kWindowsXPSP2;
    TSetupData data;
    ReadSetupData(file, offset, options, RealSystemApi().memory, data);
  });
}

TEST(SetupDataDamage, TruncatedAnywhereIsCorruptedOrWrongIdentifier) {
  ScratchDir dir;
  const std::string name = WriteDataFile(dir, TinySetupData());
  const std::string whole = ReadWholeFile(name);
  ASSERT_EQ(ReadDataFileError(name), "");
  const std::string cutName = dir.file("cut-0.bin");
  for (size_t cut = 0; cut < whole.size(); cut++) {
    SCOPED_TRACE(cut);
    WriteWholeFile(cutName, whole.substr(0, cut));
    EXPECT_EQ(ReadDataFileError(cutName), cut < 64 ? kSetupFileCorruptOrWrongVerText : kSetupFilesCorrupted);
  }
}

// Records damaged inside a well-framed block: the block is stored, so every
// chunk CRC is right and only the records are short.
TEST(SetupDataDamage, RecordsCutInsideAValidBlockAreCorrupted) {
  ScratchDir dir;
  const std::string payload = SetupDataBlock1Payload(TinySetupData());
  const std::string name = dir.file("stored-0.bin");
  for (size_t cut : {size_t(0), size_t(3), size_t(200), payload.size() - 1}) {
    SCOPED_TRACE(cut);
    {
      TFile file(RealSystemFiles(), name, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite,
                 FileSharing::None);
      uint8_t identifier[64] = {};
      std::memcpy(identifier, kSetupDataIdentifier, sizeof(kSetupDataIdentifier) - 1);
      file.WriteBuffer(identifier, 64);
      TCompressedBlockWriter block(file, nullptr);
      block.Write(payload.data(), uint32_t(cut));
      block.Finish();
    }
    EXPECT_EQ(ReadDataFileError(name), kSetupFilesCorrupted);
  }
}

TEST(SetupDataDamage, IdentifierMustMatchIncludingItsZeroFill) {
  ScratchDir dir;
  const std::string name = WriteDataFile(dir, TinySetupData());
  std::string bytes = ReadWholeFile(name);
  for (size_t at : {size_t(0), sizeof(kSetupDataIdentifier) - 2, size_t(40), size_t(63)}) {
    SCOPED_TRACE(at);
    std::string damaged = bytes;
    damaged[at] ^= 0x20;
    WriteWholeFile(name, damaged);
    EXPECT_EQ(ReadDataFileError(name), kSetupFileCorruptOrWrongVerText);
  }
}

TEST(SetupDataDamage, DataAtAnOffsetInsideALargerFile) {
  ScratchDir dir;
  const std::string name = WriteDataFile(dir, TinySetupData());
  const std::string inner = ReadWholeFile(name);
  WriteWholeFile(name, std::string(1000, 'M') + inner + "trailing file data");
  EXPECT_EQ(ReadDataFileError(name, 1000), "");
  EXPECT_EQ(ReadDataFileError(name, 999), kSetupFileCorruptOrWrongVerText);
}

// Well-formed records whose references point outside their lists: later
// code would index past a list or divide by zero with them.
TEST(SetupDataDamage, ReferencesOutsideTheirListsAreCorrupted) {
  struct Case {
    const char* what;
    void (*damage)(TSetupData&);
  };
  const Case cases[] = {
      {"no slices per disk", [](TSetupData& d) { d.Header.SlicesPerDisk = 0; }},
      {"negative slices per disk", [](TSetupData& d) { d.Header.SlicesPerDisk = -1; }},
      {"message of a language past the list", [](TSetupData& d) { d.CustomMessages[0].LanguageIndex = 2; }},
      {"message language -2", [](TSetupData& d) { d.CustomMessages[0].LanguageIndex = -2; }},
      {"file location past the list", [](TSetupData& d) { d.Files[0].LocationEntry = 2; }},
      {"file permissions past the list", [](TSetupData& d) { d.Files[0].PermissionsEntry = 2; }},
      {"folder permissions -5", [](TSetupData& d) { d.Dirs[0].PermissionsEntry = -5; }},
      {"registry permissions past the list", [](TSetupData& d) { d.RegistryEntries[1].PermissionsEntry = 7; }},
  };
  ScratchDir dir;
  {
    TSetupData sound = SmallSetupData();
    EXPECT_EQ(ReadDataFileError(WriteDataFile(dir, sound)), "");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSetupData data = SmallSetupData();
    c.damage(data);
    EXPECT_EQ(ReadDataFileError(WriteDataFile(dir, data)), kSetupFilesCorrupted);
  }
}

TEST(SetupDataFile, MissingPlainModeFileNamesOnlyTheFile) {
  ScratchDir dir;
  const std::string program = dir.file("setup.exe");
  const std::string dataName = SetupDataFileName(program);
  EXPECT_EQ(dataName, dir.file("setup-0.bin"));
  EXPECT_EQ(ErrorOf([&] { OpenSetupDataFile(RealSystemFiles(), dataName); }),
            "The file setup-0.bin is missing from the installation directory. Please correct the problem or "
            "obtain a new copy of the program.");
  WriteDataFile(dir, TinySetupData());
  EXPECT_NE(OpenSetupDataFile(RealSystemFiles(), dataName), nullptr);
}

TEST(SetupDataFile, DataFileNameDropsOnlyTheLastExtension) {
  struct Case {
    const char* program;
    const char* data;
  };
  const Case cases[] = {
      {"C:\\dist\\setup.exe", "C:\\dist\\setup-0.bin"},
      {"C:\\dist\\my.setup.exe", "C:\\dist\\my.setup-0.bin"},
      {"C:\\dist.v2\\setup", "C:\\dist.v2\\setup-0.bin"},
      {"setup.exe", "setup-0.bin"},
  };
  for (const Case& c : cases) EXPECT_EQ(SetupDataFileName(c.program), c.data) << c.program;
}

}  // namespace

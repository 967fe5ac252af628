// A whole setup data container written by the writer and read back: every
// list, the version filter, the point where the driver's early checks run,
// and which support modules are present.
#include <gtest/gtest.h>

#include <string>

#include "setup_data_test_support.h"
#include "setup/data/compress.h"
#include "setup/data/setup_data.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/real_system_api.h"
#include "tests/common/test_paths.h"
#include "tools/setupwriter/setup_data_writer.h"

namespace {

using setup_data_test::SmallSetupData;

TSetupData WriteAndRead(const TSetupData& written, TSetupDataReadOptions options = {},
                        uint64_t* endOfData = nullptr) {
  ScratchDir dir;
  const std::string name = dir.file("setup-0.bin");
  {
    TFile file(RealSystemFiles(), name, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite, FileSharing::None);
    WriteSetupData(file, written);
    if (endOfData) *endOfData = file.Position();
  }
  if (options.RunningWindows.Version == 0) options.RunningWindows = setup_data_test::kWindowsXPSP2;
  auto file = OpenSetupDataFile(RealSystemFiles(), name);
  TSetupData read;
  ReadSetupData(*file, 0, options, RealSystemApi().memory, read);
  if (endOfData) EXPECT_EQ(file->Position(), *endOfData) << "block 2 not read to its end";
  return read;
}

TEST(SetupDataRoundTrip, EveryListComesBackInStoredOrder) {
  TSetupData written = SmallSetupData();
  written.Files[1].MinVersion = setup_data_test::AnyWindows();  // nothing filtered here
  uint64_t end = 0;
  const TSetupData read = WriteAndRead(written, {}, &end);
  EXPECT_EQ(read.Header, HeaderWithListCounts(written));
  EXPECT_EQ(read.Languages, written.Languages);
  EXPECT_EQ(read.CustomMessages, written.CustomMessages);
  EXPECT_EQ(read.Permissions, written.Permissions);
  EXPECT_EQ(read.Types, written.Types);
  EXPECT_EQ(read.Components, written.Components);
  EXPECT_EQ(read.Tasks, written.Tasks);
  EXPECT_EQ(read.Dirs, written.Dirs);
  EXPECT_EQ(read.Files, written.Files);
  EXPECT_EQ(read.Shortcuts, written.Shortcuts);
  EXPECT_EQ(read.IniEntries, written.IniEntries);
  EXPECT_EQ(read.RegistryEntries, written.RegistryEntries);
  EXPECT_EQ(read.InstallDeleteEntries, written.InstallDeleteEntries);
  EXPECT_EQ(read.UninstallDeleteEntries, written.UninstallDeleteEntries);
  EXPECT_EQ(read.RunEntries, written.RunEntries);
  EXPECT_EQ(read.UninstallRunEntries, written.UninstallRunEntries);
  EXPECT_EQ(read.FileLocations, written.FileLocations);
  EXPECT_EQ(read.WizardImage, written.WizardImage);
  EXPECT_EQ(read.WizardSmallImage, written.WizardSmallImage);
}

TEST(SetupDataRoundTrip, FilteredEntriesAreDroppedAndIndicesKept) {
  TSetupData written = SmallSetupData();  // file 1 is for the 95 family only
  written.Files[0].MinVersion = {0, 0x04000000, 0};  // and file 0 for NT only
  TSetupDataReadOptions options;
  options.KeepStoredIndices = true;
  TSetupData read = WriteAndRead(written, options);
  ASSERT_EQ(read.Files.size(), 1u);
  EXPECT_EQ(read.Files[0], written.Files[0]);
  EXPECT_EQ(read.StoredIndices.Files, std::vector<uint32_t>{0});
  EXPECT_EQ(read.StoredIndices.Dirs, (std::vector<uint32_t>{0, 1}));
  // Later lists are still read from the right place.
  EXPECT_EQ(read.RunEntries, written.RunEntries);

  options.RunningWindows = setup_data_test::kWindows98;
  read = WriteAndRead(written, options);
  ASSERT_EQ(read.Files.size(), 1u);
  EXPECT_EQ(read.Files[0], written.Files[1]);
  EXPECT_EQ(read.StoredIndices.Files, std::vector<uint32_t>{1});

  options.KeepStoredIndices = false;
  read = WriteAndRead(written, options);
  EXPECT_TRUE(read.StoredIndices.Files.empty());
}

// Without the filter every entry comes back as stored, and the references of
// those the filter would drop are still checked: a tool that lists or
// extracts them uses them as indices.
TEST(SetupDataRoundTrip, WithoutTheVersionFilterEveryEntryComesBackChecked) {
  TSetupData written = SmallSetupData();  // file 1 is for the 95 family only
  written.Types[0].MinVersion = {};        // and type 0 for no Windows
  TSetupDataReadOptions options;
  options.VersionFilter = false;
  options.KeepStoredIndices = true;
  const TSetupData read = WriteAndRead(written, options);
  EXPECT_EQ(read.Files, written.Files);
  EXPECT_EQ(read.Types, written.Types);
  EXPECT_EQ(read.RunEntries, written.RunEntries);
  EXPECT_TRUE(read.StoredIndices.Files.empty());

  written.Files[1].LocationEntry = int32_t(written.FileLocations.size());
  EXPECT_EQ(WriteAndRead(written).Files.size(), 1u);  // dropped before it is checked
  try {
    WriteAndRead(written, options);
    ADD_FAILURE() << "no error";
  } catch (const ESetupError& e) {
    EXPECT_STREQ(e.what(), kSetupFilesCorrupted);
  }
}

TEST(SetupDataRoundTrip, LanguagesMessagesAndPermissionsAreNeverFiltered) {
  TSetupData written = SmallSetupData();
  written.Types[0].MinVersion = {};  // dropped everywhere
  const TSetupData read = WriteAndRead(written);
  EXPECT_EQ(read.Languages, written.Languages);
  EXPECT_EQ(read.CustomMessages, written.CustomMessages);
  EXPECT_EQ(read.Permissions, written.Permissions);
  ASSERT_EQ(read.Types.size(), 1u);
  EXPECT_EQ(read.Types[0], written.Types[1]);
}

TEST(SetupDataRoundTrip, EarlyChecksRunAfterTheSetupTypesAndCanEndTheReading) {
  const TSetupData written = SmallSetupData();
  TSetupDataReadOptions options;
  bool called = false;
  options.EarlyChecks = [&](TSetupData& data) {
    called = true;
    EXPECT_EQ(data.Types.size(), 2u);
    EXPECT_EQ(data.Languages.size(), 2u);
    EXPECT_TRUE(data.Components.empty());
  };
  const TSetupData read = WriteAndRead(written, options);
  EXPECT_TRUE(called);
  EXPECT_EQ(read.Components, written.Components);

  // What the checks raise passes unchanged, even a data error of their own.
  options.EarlyChecks = [](TSetupData&) { throw ESetupError("This program does not support Windows 98."); };
  try {
    WriteAndRead(written, options);
    ADD_FAILURE() << "no error";
  } catch (const ESetupError& e) {
    EXPECT_STREQ(e.what(), "This program does not support Windows 98.");
  }
}

TEST(SetupDataRoundTrip, SupportModulesOnlyWhereTheHeaderSaysSo) {
  struct Case {
    uint8_t method;
    bool encrypted;
    bool decompressor, decryption;
  };
  const Case cases[] = {
      {kCompressStored, false, false, false}, {kCompressZlib, false, true, false},
      {kCompressBzip2, true, true, true},     {kCompressLzma, true, false, true},
      {kCompressLzma, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.method) * 10 + c.encrypted);
    TSetupData written = SmallSetupData();
    written.Header.CompressMethod = c.method;
    if (c.encrypted) written.Header.Options.Include(TSetupHeaderOption::EncryptionUsed);
    written.DecompressorModule = "MZ decompressor";
    written.DecryptionModule = "MZ decryption";
    uint64_t end = 0;
    const TSetupData read = WriteAndRead(written, {}, &end);
    EXPECT_EQ(read.DecompressorModule, c.decompressor ? "MZ decompressor" : "");
    EXPECT_EQ(read.DecryptionModule, c.decryption ? "MZ decryption" : "");
    EXPECT_EQ(read.FileLocations, written.FileLocations);
  }
}

}  // namespace

// File entries on the real system: a read-only file replaced and brought
// back by the rollback, a file held open replaced at the restart or retried
// and refused, and a plain replacement stamped with our time.
#include "setup/install/install_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <memory>

#include "setup/data/extract.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/uninstall/undo.h"
#include "tests/common/file_times.h"
#include "tests/common/held_file.h"
#include "tests/common/saved_pending_renames_win32.h"
#include "tests/setup/install/install_fakes.h"
#include "tests/setup/install/real_install_rig_win32.h"
#include "tests/setup/uninstall/fake_undo_services.h"
#include "tools/setupwriter/chunk_writer.h"
#include "tools/setupwriter/slice_writer.h"

namespace {

using Opt = TSetupFileOption;

// 2024-05-06 07:08:09.123 UTC.
constexpr uint64_t kOurTime = 0x1da9f84267f5730;
const std::string kNew(100000, 'n');

class WinTestLog : public TUninstallLog {
 public:
  void ReportRecordError() override {}
};

class RealFileEntries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadEnglishMessages(); }

  RealFileEntries() {
    CreateDirectoryA(rig.app.c_str(), nullptr);
    rig.context.log = &log;
    writeData();
    rig.context.extractor = [this]() -> TFileExtractor& { return *extractor; };
    dest = rig.app + "\\file.dll";
  }

  void writeData() {
    const std::string setupDir = rig.dir.path() + "\\Setup";
    CreateDirectoryA(setupDir.c_str(), nullptr);
    {
      TSliceWriter slices(setupDir, "setup", 1, 0);
      TFileDataOptions options;
      options.CompressMethod = kCompressLzma;
      options.Compressor.dictionarySize = 1 << 16;
      TChunkWriter writer(slices, options);
      writer.BeginChunk(true, false);
      TSetupFileLocationEntry entry;
      entry.TimeStamp = kOurTime;
      entry.Flags.Include(TSetupFileLocationFlag::TimeStampInUTC);
      size_t at = 0;
      writer.AddFile(
          [&](void* buffer, uint32_t count) {
            const size_t n = std::min<size_t>(count, kNew.size() - at);
            kNew.copy(static_cast<char*>(buffer), n, at);
            at += n;
            return uint32_t(n);
          },
          entry);
      writer.EndChunk();
      slices.Finish();
      rig.data.FileLocations = writer.Locations();
    }
    TFileExtractorSettings settings;
    settings.CompressMethod = kCompressLzma;
    settings.SetupProgramPath = setupDir + "\\setup.exe";
    settings.SourceDir = setupDir;
    settings.FileLocations = rig.data.FileLocations;
    extractor = std::make_unique<TFileExtractor>(settings, RealSystemApi().files, RealSystemApi().memory);
  }

  TSetupFileEntry& addEntry(std::initializer_list<Opt> options) {
    TSetupFileEntry entry;
    entry.LocationEntry = 0;
    entry.DestName = dest;
    entry.Options.Include(Opt::CustomDestName);
    entry.Options.Include(Opt::IgnoreVersion);
    for (Opt option : options) entry.Options.Include(option);
    rig.data.Files.push_back(entry);
    return rig.data.Files.back();
  }

  void install() {
    SetInstallProgressMaximum(rig.context);
    InstallFileEntries(rig.context);
  }

  void rollBack() {
    FakeSystemApi unused;
    FakeUndoServices undo(unused);
    RollBackUninstallRecords(log, RealSystemApi(), undo,
                             [this](const TUninstallRecord& r) { return rig.context.rollback.SkippedInRollback(r); });
    rig.context.rollback.Restore();
  }

  std::vector<std::string> temporaryFiles() const {
    std::vector<std::string> out;
    for (const auto& item : std::filesystem::directory_iterator(rig.app)) {
      if (item.path().extension() == ".tmp") out.push_back(item.path().string());
    }
    return out;
  }

  RealInstallRig rig;
  WinTestLog log;
  std::unique_ptr<TFileExtractor> extractor;
  std::string dest;
};

TEST_F(RealFileEntries, APlainReplacementCarriesOurTimeAndTheOldFileGoesAtCommit) {
  WriteWholeFile(dest, "old");
  addEntry({});
  install();
  EXPECT_EQ(ReadWholeFile(dest), kNew);
  EXPECT_EQ(LastWriteTime(dest), kOurTime);
  EXPECT_EQ(temporaryFiles().size(), 1u) << "the old file waits for the commit";
  rig.context.rollback.Commit();
  EXPECT_TRUE(temporaryFiles().empty());
  EXPECT_EQ(ReadWholeFile(dest), kNew);
}

TEST_F(RealFileEntries, AReadOnlyFileIsReplacedAndTheRollbackBringsItBackReadOnly) {
  WriteWholeFile(dest, "old read-only");
  SetFileAttributesA(dest.c_str(), FILE_ATTRIBUTE_READONLY);
  addEntry({Opt::OverwriteReadOnly});
  install();
  EXPECT_EQ(ReadWholeFile(dest), kNew);
  EXPECT_EQ(GetFileAttributesA(dest.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  rollBack();
  EXPECT_EQ(ReadWholeFile(dest), "old read-only");
  EXPECT_NE(GetFileAttributesA(dest.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(temporaryFiles().empty());
  SetFileAttributesA(dest.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(RealFileEntries, AHeldFileIsRetriedAndThenRefused) {
  if (!CanHoldFilesWithoutSharing()) GTEST_SKIP() << "no file can be held here";
  WriteWholeFile(dest, "held");
  addEntry({});
  SetMessageBoxesSuppressed(true);  // the error box answers Abort
  {
    THeldFile held(dest);
    EXPECT_THROW(install(), EAbort);
  }
  SetMessageBoxesSuppressed(false);
  EXPECT_EQ(std::count(rig.ui.calls.begin(), rig.ui.calls.end(), "wait 1000"), 4);
  EXPECT_EQ(ReadWholeFile(dest), "held");
  EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(RealFileEntries, AHeldFileWithRestartReplaceIsRenamedAtTheRestart) {
  if (!CanHoldFilesWithoutSharing()) GTEST_SKIP() << "no file can be held here";
  TSavedPendingRenames saved;
  WriteWholeFile(dest, "held");
  addEntry({Opt::RestartReplace});
  {
    THeldFile held(dest);
    install();
  }
  EXPECT_EQ(ReadWholeFile(dest), "held");
  EXPECT_TRUE(rig.context.needsRestart);
  const std::vector<std::string> temporary = temporaryFiles();
  ASSERT_EQ(temporary.size(), 1u);
  EXPECT_EQ(ReadWholeFile(temporary[0]), kNew);
  const std::vector<std::string> pending = TSavedPendingRenames::Strings();
  const auto from = std::find_if(pending.begin(), pending.end(), [&](const std::string& s) {
    return SameTextAscii(s, "\\??\\" + temporary[0]);
  });
  ASSERT_TRUE(from != pending.end() && from + 1 != pending.end());
  EXPECT_TRUE(SameTextAscii(from[1], "\\??\\" + dest) || SameTextAscii(from[1], "!\\??\\" + dest)) << from[1];
  ASSERT_EQ(log.Records().size(), 1u);
  EXPECT_TRUE(SameTextAscii(log.Records().front().Strings()[1], temporary[0]));
  // A rollback takes the waiting file away; the rename then finds nothing.
  rollBack();
  EXPECT_TRUE(temporaryFiles().empty());
  EXPECT_EQ(ReadWholeFile(dest), "held");
}

}  // namespace

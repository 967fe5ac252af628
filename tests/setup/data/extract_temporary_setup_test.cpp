// A whole setup, written by the setup data writer and the file data writers
// and read back by the setup data reader: every file of it comes out of the
// extractor by name, in the one-file form and with slice files.
#include <gtest/gtest.h>

#include "extract_test_support.h"
#include "setup/data/extract_temporary.h"
#include "setup/data/setup_data.h"
#include "setup/foundation/real_system_api.h"
#include "tools/setupwriter/setup_data_writer.h"

using namespace extract_test;

namespace {

struct SetupCase {
  const char* what;
  int method;
  std::u16string password;
  bool oneFile;
  int32_t slicesPerDisk;
};

const TWindowsVersion kRunning{0x0A004A61, 0, true};  // 10.0.19041

// The setup data for files named file0.bin ... with the given locations.
TSetupData SetupDataFor(const SetupCase& c, const std::vector<TSetupFileLocationEntry>& locations) {
  TSetupData data;
  data.Header.AppName = "Extract test";
  data.Header.AppId = "ExtractTest";
  data.Header.CompressMethod = uint8_t(c.method);
  data.Header.SlicesPerDisk = c.slicesPerDisk;
  data.Header.MinVersion = {0x04000000, 0x04000000, 0};
  if (!c.password.empty()) data.Header.Options.Include(TSetupHeaderOption::EncryptionUsed);
  for (size_t i = 0; i < locations.size(); i++) {
    TSetupFileEntry entry;
    entry.DestName = "{app}\\file" + std::to_string(i) + ".bin";
    entry.LocationEntry = int32_t(i);
    entry.MinVersion = data.Header.MinVersion;
    data.Files.push_back(entry);
  }
  data.FileLocations = locations;
  data.WizardImage = "BM";
  data.WizardSmallImage = "BM";
  data.DecompressorModule = "MZ";
  data.DecryptionModule = "MZ";
  data.Header = HeaderWithListCounts(data);
  return data;
}

TEST(ExtractSetup, EveryFileOfAWrittenSetupComesOutByName) {
  const SetupCase cases[] = {
      {"zlib, encrypted, one file", kCompressZlib, u"\u00E9t\u00E9", true, 1},
      {"lzma in slices", kCompressLzma, u"", false, 1},
      {"bzip2, encrypted, two slices per disk", kCompressBzip2, u"pw", false, 2},
  };
  LoadMarkedMessages();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir, temp;
    Layout layout;
    layout.method = c.method;
    layout.password = c.password;
    layout.oneFile = c.oneFile;
    layout.slicesPerDisk = c.slicesPerDisk;
    layout.sliceSize = c.oneFile ? 0 : 20000;
    FileSet set = WriteFileSet(dir.path(), layout);

    // One file: the setup data follows the file data in the program;
    // otherwise it is the "-0.bin" file beside the slices.
    const std::string dataFile = c.oneFile ? set.setupProgram : SetupDataFileName(set.setupProgram);
    uint64_t setupDataOffset = 0;
    {
      TFile file(RealSystemFiles(), dataFile,
                 c.oneFile ? FileCreateDisposition::OpenExisting : FileCreateDisposition::CreateAlways,
                 FileAccess::ReadWrite, FileSharing::None);
      file.SeekToEnd();
      setupDataOffset = file.Position();
      WriteSetupData(file, SetupDataFor(c, set.locations), codec_test::SmallOptions());
    }

    TSetupData read;
    {
      TFile file(RealSystemFiles(), dataFile, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
      TSetupDataReadOptions options;
      options.RunningWindows = kRunning;
      ReadSetupData(file, setupDataOffset, options, RealSystemApi().memory, read);
    }
    ASSERT_EQ(read.FileLocations, set.locations);
    ASSERT_EQ(read.Files.size(), set.locations.size());

    TFileExtractorSettings settings;
    settings.CompressMethod = read.Header.CompressMethod;
    settings.SetupProgramPath = set.setupProgram;
    settings.SourceDir = dir.path();
    settings.FileDataOffset = set.fileDataOffset;
    settings.SlicesPerDisk = read.Header.SlicesPerDisk;
    TFileExtractor extractor(settings, RealSystemFiles(), RealSystemApi().memory);
    if (read.Header.Options.Has(TSetupHeaderOption::EncryptionUsed)) extractor.SetCryptKey(c.password);
    // Backwards, so every chunk is also opened again.
    for (size_t i = set.contents.size(); i-- > 0;) {
      const std::string name = "FILE" + std::to_string(i) + ".BIN";
      EXPECT_EQ(ReadWholeFile(ExtractTemporaryFile(extractor, RealSystemFiles(), RealSystemApi().clock, read, temp.path(), false, name)), set.contents[i])
          << name;
    }
  }
}

}  // namespace

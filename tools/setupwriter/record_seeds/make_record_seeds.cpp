// Writes the seed corpus of the records fuzz target with the record writer:
// block 1 payloads followed by file locations, as valid data for the fuzzer
// to damage.
//   make_record_seeds FUZZ_CORPUS_FOLDER
#include <cstdio>
#include <string>

#include "setup/data/compress.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/real_system_api.h"
#include "tools/setupwriter/record_writer.h"
#include "tools/setupwriter/setup_data_writer.h"

namespace {

// The seed holds bare records with no identifier, block framing or compression.
// SetupDataBlock1Payload takes the header's location count from data.FileLocations, so the records
// appended after it agree with that count. CreateAlways lets a second run replace the seeds of the
// first.
void WriteSeed(const std::string& name, const TSetupData& data) {
  TStringByteSink sink;
  sink.bytes = SetupDataBlock1Payload(data);
  WriteEntryList(sink, data.FileLocations);
  TFile file(RealSystemFiles(), name, FileCreateDisposition::CreateAlways, FileAccess::Write, FileSharing::None);
  file.WriteBuffer(sink.bytes.data(), uint32_t(sink.bytes.size()));
}

// Version 4.0, build 0, in both Windows families. A zero in one of the first two fields shuts that
// family out, as the second component below does.
const TSetupVersionData kAny{0x04000000, 0x04000000, 0};

TSetupData Tiny() {
  TSetupData data;
  data.Header.AppName = "Tiny";
  data.Header.CompressMethod = kCompressLzma;
  data.Languages.resize(1);
  data.Languages[0].Name = "en";
  data.Languages[0].LanguageName = u"English";
  data.Files.resize(1);
  data.Files[0].MinVersion = kAny;
  data.Files[0].DestName = "{app}\\a.txt";
  // An index into FileLocations, so the list needs its one element below for the entry to point at
  // something.
  data.Files[0].LocationEntry = 0;
  data.FileLocations.resize(1);
  data.FileLocations[0].FileSize = 10;
  data.WizardImage = "BM";
  data.WizardSmallImage = "BM";
  return data;
}

// Starts from Tiny and so keeps its language, file and location. The lists filled here get at
// least one record each.
TSetupData EveryKind() {
  TSetupData data = Tiny();
  data.Header.AppName = "Every kind";
  data.Header.AppId = "{{1234}";
  // WriteBlock1 stores the decompressor module only for zlib and bzip2. With Tiny's LZMA the
  // module set below would be left out.
  data.Header.CompressMethod = kCompressZlib;
  // EncryptionUsed is what brings the decryption module into the payload.
  data.Header.Options = {TSetupHeaderOption::Uninstallable, TSetupHeaderOption::EncryptionUsed,
                         TSetupHeaderOption::PasswordRequired};
  data.Header.MinVersion = kAny;
  data.CustomMessages = {{"Hello", "Bonjour", 0}};
  data.Permissions = {{std::string(20, '\x01')}};
  data.Types = {{"full", "Full", "", "", kAny, {}, {TSetupTypeOption::CustomSetupType}, TSetupTypeKind::Full, 0}};
  data.Components.resize(2);
  for (auto& c : data.Components) c.MinVersion = kAny;
  data.Components[1].MinVersion = {0x04000000, 0, 0};  // 95 only
  data.Tasks.resize(1);
  data.Tasks[0].MinVersion = kAny;
  data.Dirs.resize(1);
  data.Dirs[0].MinVersion = kAny;
  data.Dirs[0].OnlyBelowVersion = {0, 0x05000000, 0x0400};
  data.Shortcuts.resize(1);
  data.Shortcuts[0].MinVersion = kAny;
  data.IniEntries.resize(1);
  data.IniEntries[0].MinVersion = kAny;
  data.RegistryEntries.resize(1);
  data.RegistryEntries[0].MinVersion = kAny;
  data.RegistryEntries[0].RootKey = 0x80000002;
  data.InstallDeleteEntries.resize(1);
  data.InstallDeleteEntries[0].MinVersion = kAny;
  data.UninstallDeleteEntries.resize(1);
  data.UninstallDeleteEntries[0].MinVersion = kAny;
  data.RunEntries.resize(1);
  data.RunEntries[0].MinVersion = kAny;
  data.UninstallRunEntries.resize(1);
  data.UninstallRunEntries[0].MinVersion = kAny;
  data.DecompressorModule = "MZ";
  data.DecryptionModule = "MZ";
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_record_seeds FUZZ_CORPUS_FOLDER\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  // With its lists empty, this seed is a header with zero counts followed by the strings that come
  // after the lists.
  WriteSeed(folder + "empty-header", TSetupData{});
  WriteSeed(folder + "tiny", Tiny());
  WriteSeed(folder + "every-kind", EveryKind());
  return 0;
}

// The setup data container writer.
#include "tools/setupwriter/setup_data_writer.h"

#include <cstring>

#include "setup/data/compress.h"
#include "setup/foundation/file_class.h"
#include "tools/setupwriter/compressed_block_writer.h"
#include "tools/setupwriter/record_writer.h"

namespace {

template <class T>
uint32_t Count(const std::vector<T>& list) {
  return uint32_t(list.size());
}

void WriteBlock1(TByteSink& sink, const TSetupData& data) {
  const TSetupHeader header = HeaderWithListCounts(data);
  WriteSetupRecord(sink, header);
  WriteEntryList(sink, data.Languages);
  WriteEntryList(sink, data.CustomMessages);
  WriteEntryList(sink, data.Permissions);
  WriteEntryList(sink, data.Types);
  WriteEntryList(sink, data.Components);
  WriteEntryList(sink, data.Tasks);
  WriteEntryList(sink, data.Dirs);
  WriteEntryList(sink, data.Files);
  WriteEntryList(sink, data.Shortcuts);
  WriteEntryList(sink, data.IniEntries);
  WriteEntryList(sink, data.RegistryEntries);
  WriteEntryList(sink, data.InstallDeleteEntries);
  WriteEntryList(sink, data.UninstallDeleteEntries);
  WriteEntryList(sink, data.RunEntries);
  WriteEntryList(sink, data.UninstallRunEntries);
  WriteByteString(sink, data.WizardImage);
  WriteByteString(sink, data.WizardSmallImage);
  if (header.CompressMethod == kCompressZlib || header.CompressMethod == kCompressBzip2) {
    WriteByteString(sink, data.DecompressorModule);
  }
  if (header.Options.Has(TSetupHeaderOption::EncryptionUsed)) WriteByteString(sink, data.DecryptionModule);
}

}  // namespace

TSetupHeader HeaderWithListCounts(const TSetupData& data) {
  TSetupHeader header = data.Header;
  header.LanguageEntryCount = Count(data.Languages);
  header.CustomMessageEntryCount = Count(data.CustomMessages);
  header.PermissionEntryCount = Count(data.Permissions);
  header.TypeEntryCount = Count(data.Types);
  header.ComponentEntryCount = Count(data.Components);
  header.TaskEntryCount = Count(data.Tasks);
  header.DirEntryCount = Count(data.Dirs);
  header.FileEntryCount = Count(data.Files);
  header.FileLocationEntryCount = Count(data.FileLocations);
  header.ShortcutEntryCount = Count(data.Shortcuts);
  header.IniEntryCount = Count(data.IniEntries);
  header.RegistryEntryCount = Count(data.RegistryEntries);
  header.InstallDeleteEntryCount = Count(data.InstallDeleteEntries);
  header.UninstallDeleteEntryCount = Count(data.UninstallDeleteEntries);
  header.RunEntryCount = Count(data.RunEntries);
  header.UninstallRunEntryCount = Count(data.UninstallRunEntries);
  return header;
}

std::string SetupDataBlock1Payload(const TSetupData& data) {
  TStringByteSink sink;
  WriteBlock1(sink, data);
  return sink.bytes;
}

void WriteSetupData(TFile& file, const TSetupData& data, const TCompressorOptions& options) {
  uint8_t identifier[kSetupDataIdentifierSize] = {};
  std::memcpy(identifier, kSetupDataIdentifier, sizeof(kSetupDataIdentifier) - 1);
  file.WriteBuffer(identifier, sizeof(identifier));

  const TCompressorClass lzma = &CreateCompressor<TLZMACompressor>;
  {
    TCompressedBlockWriter block(file, lzma, options);
    TBlockByteSink sink(block);
    WriteBlock1(sink, data);
    block.Finish();
  }
  TCompressedBlockWriter block(file, lzma, options);
  TBlockByteSink sink(block);
  WriteEntryList(sink, data.FileLocations);
  block.Finish();
}

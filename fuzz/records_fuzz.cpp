// Setup header and entry records from arbitrary bytes, read as block 1 of the
// setup data is read: the header, every list by the header's counts (the
// filtered kinds through the version filter), the images and the modules.
// A damaged record must end in ECompressDataError; anything else (another
// exception, a crash, a read past the input, a huge allocation) is a find.
#include <cstdint>
#include <cstring>
#include <vector>

#include "setup/data/byte_source.h"
#include "setup/data/compress.h"
#include "setup/data/setup_data.h"
#include "setup/data/setup_records.h"

namespace {

// The same bytes without a known length, as a block hands them out.
class UnsizedSource : public TByteSource {
 public:
  UnsizedSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Read(void* buffer, size_t count) override {
    const size_t n = count < size_ - next_ ? count : size_ - next_;
    if (n) std::memcpy(buffer, data_ + next_, n);
    next_ += n;
    return n;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
};

void ReadBlock1(TByteSource& source, const TWindowsVersion& running) {
  TSetupData data;
  ReadSetupRecord(source, data.Header);
  const TSetupHeader& h = data.Header;
  TStoredEntryIndices& ix = data.StoredIndices;
  ReadEntryList(source, h.LanguageEntryCount, data.Languages);
  ReadEntryList(source, h.CustomMessageEntryCount, data.CustomMessages);
  ReadEntryList(source, h.PermissionEntryCount, data.Permissions);
  ReadFilteredEntryList(source, h.TypeEntryCount, running, data.Types, &ix.Types);
  ReadFilteredEntryList(source, h.ComponentEntryCount, running, data.Components, &ix.Components);
  ReadFilteredEntryList(source, h.TaskEntryCount, running, data.Tasks, &ix.Tasks);
  ReadFilteredEntryList(source, h.DirEntryCount, running, data.Dirs, &ix.Dirs);
  ReadFilteredEntryList(source, h.FileEntryCount, running, data.Files, &ix.Files);
  ReadFilteredEntryList(source, h.ShortcutEntryCount, running, data.Shortcuts, &ix.Shortcuts);
  ReadFilteredEntryList(source, h.IniEntryCount, running, data.IniEntries, &ix.IniEntries);
  ReadFilteredEntryList(source, h.RegistryEntryCount, running, data.RegistryEntries, &ix.RegistryEntries);
  ReadFilteredEntryList(source, h.InstallDeleteEntryCount, running, data.InstallDeleteEntries,
                        &ix.InstallDeleteEntries);
  ReadFilteredEntryList(source, h.UninstallDeleteEntryCount, running, data.UninstallDeleteEntries,
                        &ix.UninstallDeleteEntries);
  ReadFilteredEntryList(source, h.RunEntryCount, running, data.RunEntries, &ix.RunEntries);
  ReadFilteredEntryList(source, h.UninstallRunEntryCount, running, data.UninstallRunEntries,
                        &ix.UninstallRunEntries);
  data.WizardImage = ReadByteString(source);
  data.WizardSmallImage = ReadByteString(source);
  if (h.CompressMethod == kCompressZlib || h.CompressMethod == kCompressBzip2) {
    data.DecompressorModule = ReadByteString(source);
  }
  if (h.Options.Has(TSetupHeaderOption::EncryptionUsed)) data.DecryptionModule = ReadByteString(source);
  // Whatever follows is block 2's file locations in this target.
  std::vector<TSetupFileLocationEntry> locations;
  ReadEntryList(source, h.FileLocationEntryCount, locations);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TWindowsVersion running[] = {{0x05010A28, 0x0200, true}, {0x040A07CE, 0, false}};
  for (int pass = 0; pass < 2; pass++) {
    try {
      if (pass == 0) {
        TMemoryByteSource source(data, size);
        ReadBlock1(source, running[0]);
      } else {
        UnsizedSource source(data, size);
        ReadBlock1(source, running[1]);
      }
    } catch (const ECompressDataError&) {
    }
  }
  return 0;
}

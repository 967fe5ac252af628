// Reading the setup data container in its stored order, with the version
// filter applied to every entry list that has one.
#include <cstring>
#include <memory>
#include <type_traits>

#include "setup/data/byte_source.h"
#include "setup/data/compress.h"
#include "setup/data/compressed_block_reader.h"
#include "setup/data/setup_data.h"
#include "setup/data/setup_lists.h"
#include "setup/data/setup_records.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"

namespace {

[[noreturn]] void RaiseSetupDataMessage(int index, const char* builtInText, std::string_view arg = {}) {
  const std::u16string& loaded = ActiveMessages().Text(index);
  const std::u16string text = loaded.empty() ? Utf8ToUtf16(builtInText) : loaded;
  const std::u16string args[] = {AnsiToUtf16(arg)};
  throw ESetupError(Utf16ToUtf8(FormatMessageString(text, args)));
}

// Damage inside a block, whether the block reader or the record reader finds
// it, is the one "setup files are corrupted" failure.
template <class Step>
void ReadGuarded(Step&& step) {
  try {
    step();
  } catch (const ECompressDataError&) {
    RaiseSetupDataMessage(Msg::SetupFileCorrupt, kSetupFilesCorrupted);
  }
}

bool IndexFits(int64_t index, uint32_t count) { return index == -1 || (index >= 0 && index < int64_t(count)); }

// References between lists and values that later code divides by or indexes
// with: a setup made by the writer always passes, damaged data is stopped
// here instead of where it would be used.
bool ReferencesAreSound(const TSetupData& data) {
  const TSetupHeader& h = data.Header;
  if (h.SlicesPerDisk < 1) return false;
  for (const auto& m : data.CustomMessages) {
    if (!IndexFits(m.LanguageIndex, h.LanguageEntryCount)) return false;
  }
  for (const auto& d : data.Dirs) {
    if (!IndexFits(d.PermissionsEntry, h.PermissionEntryCount)) return false;
  }
  for (const auto& f : data.Files) {
    if (!IndexFits(f.LocationEntry, h.FileLocationEntryCount)) return false;
    if (!IndexFits(f.PermissionsEntry, h.PermissionEntryCount)) return false;
  }
  for (const auto& r : data.RegistryEntries) {
    if (!IndexFits(r.PermissionsEntry, h.PermissionEntryCount)) return false;
  }
  return true;
}

}  // namespace

std::string SetupDataFileName(const std::string& setupProgramPath) {
  return PathChangeExt(setupProgramPath, "-0.bin", SystemLeadBytes());
}

std::unique_ptr<TFile> OpenSetupDataFile(SystemFiles& files, const std::string& fileName) {
  const uint32_t attributes = files.GetAttributes(false, fileName);
  if (attributes == kInvalidFileAttributes || (attributes & kFileAttributeDirectory) != 0) {
    RaiseSetupDataMessage(Msg::SetupFileMissing, kSetupFileMissingText, PathExtractName(fileName, SystemLeadBytes()));
  }
  return std::make_unique<TFile>(files, fileName, FileCreateDisposition::OpenExisting, FileAccess::Read,
                                 FileSharing::Read);
}

void ReadSetupData(TFile& file, uint64_t setupDataOffset, const TSetupDataReadOptions& options, SystemMemory& memory,
                   TSetupData& data) {
  file.Seek(setupDataOffset);
  uint8_t identifier[kSetupDataIdentifierSize];
  uint32_t got = 0;
  while (got < sizeof(identifier)) {
    const uint32_t n = file.Read(identifier + got, uint32_t(sizeof(identifier) - got));
    if (n == 0) break;
    got += n;
  }
  uint8_t expected[kSetupDataIdentifierSize] = {};
  std::memcpy(expected, kSetupDataIdentifier, sizeof(kSetupDataIdentifier) - 1);
  if (got != sizeof(identifier) || std::memcmp(identifier, expected, sizeof(identifier)) != 0) {
    RaiseSetupDataMessage(Msg::SetupFileCorruptOrWrongVer, kSetupFileCorruptOrWrongVerText);
  }

  const TWindowsVersion* running = options.VersionFilter ? &options.RunningWindows : nullptr;
  const TDecompressorClass lzma = &CreateDecompressor<TLZMADecompressor>;
  {
    std::unique_ptr<TCompressedBlockReader> block;
    std::unique_ptr<TBlockByteSource> source;
    ReadGuarded([&] {
      block = std::make_unique<TCompressedBlockReader>(file, lzma, memory);
      source = std::make_unique<TBlockByteSource>(*block);
      ReadSetupRecord(*source, data.Header);
    });
    TStoredEntryIndices* stored = options.KeepStoredIndices ? &data.StoredIndices : nullptr;
    ForEachSetupList([&](const auto& list) {
      ReadGuarded([&] { ReadSetupList(*source, list, running, data, stored); });
      // The driver's early checks look at what is read up to the setup
      // types, and what they raise must not pass for damage.
      using Entry = typename std::remove_cvref_t<decltype(list)>::Type;
      if constexpr (std::is_same_v<Entry, TSetupTypeEntry>) {
        if (options.EarlyChecks) options.EarlyChecks(data);
      }
    });

    ReadGuarded([&] {
      const TSetupHeader& h = data.Header;
      data.WizardImage = ReadByteString(*source);
      data.WizardSmallImage = ReadByteString(*source);
      data.DecompressorModule.clear();
      data.DecryptionModule.clear();
      if (h.CompressMethod == kCompressZlib || h.CompressMethod == kCompressBzip2) {
        data.DecompressorModule = ReadByteString(*source);
      }
      if (h.Options.Has(TSetupHeaderOption::EncryptionUsed)) data.DecryptionModule = ReadByteString(*source);
    });
    // Closing the block leaves the file at its end, where block 2 begins.
  }

  ReadGuarded([&] {
    TCompressedBlockReader block(file, lzma, memory);
    TBlockByteSource source(block);
    ReadEntryList(source, data.Header.FileLocationEntryCount, data.FileLocations);
  });
  if (!ReferencesAreSound(data)) RaiseSetupDataMessage(Msg::SetupFileCorrupt, kSetupFilesCorrupted);
}

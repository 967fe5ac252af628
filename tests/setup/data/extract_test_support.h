// Shared pieces of the extractor tests: a small file set written by the
// writer's chunk and slice writers, the extractor settings that read it, and
// extraction of one file into a string.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "codec_test_support.h"
#include "setup/data/extract.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_text.h"
#include "tests/setup/foundation/marked_messages.h"
#include "tests/common/test_paths.h"
#include "tools/setupwriter/chunk_writer.h"
#include "tools/setupwriter/slice_writer.h"

namespace extract_test {

struct Layout {
  int method = kCompressLzma;
  bool compressed = true;
  std::u16string password;  // not empty: every chunk is encrypted
  bool oneFile = false;     // the data follows a prefix inside setup.exe
  uint64_t sliceSize = 0;   // slice files only; 0: as large as they come
  int32_t slicesPerDisk = 1;
};

inline constexpr uint64_t kOneFilePrefix = 333;  // bytes of "program" before the file data

struct FileSet {
  std::string dir;
  std::string setupProgram;
  uint64_t fileDataOffset = 0;
  uint32_t sliceCount = 0;
  std::vector<TSetupFileLocationEntry> locations;
  std::vector<std::string> contents;
};

// Files per chunk: chunk 0 holds three (the middle one through the call
// filter, the last one empty), chunk 1 one file larger than a 64 KB piece.
inline std::vector<std::vector<std::string>> DefaultChunks(size_t bigSize = 150000) {
  return {{codec_test::SampleData(5000, 1), codec_test::SampleData(70000, 2), std::string()},
          {codec_test::SampleData(bigSize, 3)}};
}

inline FileSet WriteFileSet(const std::string& dir, const Layout& layout,
                            const std::vector<std::vector<std::string>>& chunks = DefaultChunks()) {
  FileSet set;
  set.dir = dir;
  set.setupProgram = AddPathSeparator(dir) + "setup.exe";
  TFileDataOptions options;
  options.CompressMethod = layout.method;
  options.Compressor = codec_test::SmallOptions();
  options.Password = layout.password;

  std::unique_ptr<TFile> program;
  std::unique_ptr<TSliceWriter> slices;
  if (layout.oneFile) {
    program = std::make_unique<TFile>(RealSystemFiles(), set.setupProgram, FileCreateDisposition::CreateAlways,
                                      FileAccess::ReadWrite, FileSharing::None);
    program->WriteBuffer(std::string(kOneFilePrefix, 'P').data(), uint32_t(kOneFilePrefix));
    set.fileDataOffset = kOneFilePrefix;
    slices = std::make_unique<TSliceWriter>(*program);
  } else {
    slices = std::make_unique<TSliceWriter>(dir, "setup", layout.slicesPerDisk, layout.sliceSize);
  }
  TChunkWriter writer(*slices, options);
  for (const auto& files : chunks) {
    writer.BeginChunk(layout.compressed, !layout.password.empty());
    for (size_t i = 0; i < files.size(); i++) {
      TSetupFileLocationEntry entry;
      entry.TimeStamp = 0x01D0000000000000ull + i;
      if (i == 1) entry.Flags.Include(TSetupFileLocationFlag::CallInstructionOptimized);
      size_t at = 0;
      const std::string& data = files[i];
      writer.AddFile(
          [&](void* buffer, uint32_t count) {
            const size_t n = std::min<size_t>({count, data.size() - at, 40000});
            data.copy(static_cast<char*>(buffer), n, at);
            at += n;
            return uint32_t(n);
          },
          entry);
      set.contents.push_back(data);
    }
    writer.EndChunk();
  }
  slices->Finish();
  set.sliceCount = slices->SliceCount();
  set.locations = writer.Locations();
  return set;
}

inline TFileExtractorSettings SettingsFor(const FileSet& set, const Layout& layout) {
  TFileExtractorSettings settings;
  settings.CompressMethod = layout.method;
  settings.SetupProgramPath = set.setupProgram;
  settings.SourceDir = set.dir;
  settings.FileDataOffset = set.fileDataOffset;
  settings.SlicesPerDisk = layout.slicesPerDisk;
  settings.FileLocations = set.locations;
  return settings;
}

// SeekTo and DecompressFile into a scratch file; its contents come back.
inline std::string Extract(TFileExtractor& extractor, const TSetupFileLocationEntry& location,
                           const std::string& outFile, bool verify = true, const TExtractProgress& progress = {}) {
  {
    TFile out(RealSystemFiles(), outFile, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite,
              FileSharing::None);
    extractor.SeekTo(location, progress);
    extractor.DecompressFile(location, out, verify, progress);
  }
  return ReadWholeFile(outFile);
}

inline std::string CorruptedText() {
  return Utf16ToUtf8(ActiveMessages().FormatMessageText(Msg::SourceIsCorrupted, {}));
}

inline std::string SliceFile(const FileSet& set, uint32_t index, int32_t slicesPerDisk = 1) {
  return AddPathSeparator(set.dir) + SliceFileName("setup", index, slicesPerDisk);
}

}  // namespace extract_test

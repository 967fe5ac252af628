// Shared pieces of the setup package writer's tests: a small source tree, the
// setup data that installs it, and reading a written setup back through the
// engine's own reader and extractor.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "setup/data/extract.h"
#include "setup/data/setup_data.h"
#include "setup/data/setup_version.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/real_system_api.h"
#include "setup/loader/loader_layout.h"
#include "tests/common/test_paths.h"
#include "tests/setup/data/codec_test_support.h"
#include "tools/setupwriter/setup_defaults.h"
#include "tools/setupwriter/setup_package.h"

namespace package_test {

inline const TWindowsVersion kWindows10{PackWindowsVersion(10, 0, 19045), 0, true};

inline std::string Noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t x = seed;
  for (char& c : bytes) c = char((x = x * 1103515245u + 12345u) >> 24);
  return bytes;
}

// x86-like code: near calls to a few targets among plain instructions, which
// the call filter turns into absolute addresses.
inline std::string CallCode(size_t size) {
  std::string code;
  uint32_t x = 7;
  while (code.size() < size) {
    x = x * 1103515245u + 12345u;
    if ((x >> 16) % 3 == 0) {
      const uint32_t target = 0x1000 + ((x >> 8) % 16) * 0x40 - uint32_t(code.size());
      code += '\xE8';
      for (int i = 0; i < 4; i++) code += char(target >> (8 * i));
    } else {
      code += "\x8B\x45\x08\x89\x45\xFC";
    }
  }
  code.resize(size);
  return code;
}

struct TreeFile {
  std::string name;
  std::string contents;
  bool callFilter = false;
  uint64_t timeStamp = 0x01D9000000000000ull;
};

// Text, noise, an empty file, code for the call filter, a copy of the text, a
// file of the noise's size with other bytes, and the text again under
// another time stamp.
inline std::vector<TreeFile> DefaultSources() {
  std::string text;
  for (int i = 0; i < 3000; i++) text += "line " + std::to_string(i) + " of the readme\r\n";
  return {
      {"readme.txt", text},
      {"data.bin", Noise(150000, 1)},
      {"empty.txt", ""},
      {"program.exe", CallCode(90000), true},
      {"copy of readme.txt", text},
      {"other.bin", Noise(150000, 2)},
      {"older readme.txt", text, false, 0x01D8000000000000ull},
  };
}

struct Package {
  TSetupData data;
  std::vector<TPackageFile> files;
  std::vector<TreeFile> sources;
};

// Each source written below dir, with one file entry that installs it into
// {app}.
inline Package MakePackage(const std::string& dir, const std::vector<TreeFile>& sources = DefaultSources()) {
  Package p;
  p.sources = sources;
  std::filesystem::create_directories(dir);
  TSetupHeader& h = p.data.Header;
  h.AppName = "Package Test";
  h.AppVersionedName = "Package Test";
  h.AppId = "PackageTest";
  h.DefaultDirName = "{pf}\\Package Test";
  h.MinVersion = DefaultMinVersion();
  p.data.Languages.push_back(EnglishLanguageEntry());
  p.data.WizardImage = DefaultWizardImage();
  p.data.WizardSmallImage = DefaultWizardSmallImage();
  for (const TreeFile& source : sources) {
    const std::string path = AddPathSeparator(dir) + source.name;
    WriteWholeFile(path, source.contents);
    TPackageFile file;
    file.SourcePath = path;
    file.Entry.TimeStamp = source.timeStamp;
    file.Entry.Flags.Include(TSetupFileLocationFlag::TimeStampInUTC);
    file.CallFilter = source.callFilter;
    TSetupFileEntry entry;
    entry.SourceFilename = source.name;
    entry.DestName = "{app}\\" + source.name;
    entry.MinVersion = DefaultMinVersion();
    entry.LocationEntry = int32_t(p.files.size());
    p.data.Files.push_back(entry);
    p.files.push_back(file);
  }
  return p;
}

// Modules are only carried: natively any bytes do.
inline TPackageOptions Options(const std::string& outputDir, TPackageLayout layout, int method) {
  TPackageOptions o;
  o.OutputDir = outputDir;
  o.Layout = layout;
  o.CompressMethod = method;
  o.DecompressorModule = "MZ decompressor module stand-in";
  o.DecryptionModule = "MZ decryption module stand-in";
  if (layout == TPackageLayout::OneFile) {
    const std::string loader = AddPathSeparator(outputDir) + "loader-stand-in";
    const std::string engine = AddPathSeparator(outputDir) + "engine-stand-in";
    if (!std::filesystem::exists(loader)) WriteWholeFile(loader, std::string(3000, 'L'));
    if (!std::filesystem::exists(engine)) WriteWholeFile(engine, std::string(5000, 'E'));
    o.LoaderPath = loader;
    o.EnginePath = engine;
  }
  return o;
}

struct WrittenSetup {
  std::string programPath;  // slices and the extractor's SourceDir come from it
  std::string dataFile;
  uint64_t setupDataOffset = 0;
  uint64_t fileDataOffset = 0;
  TSetupData data;
};

inline WrittenSetup ReadWritten(const TPackageOptions& o) {
  WrittenSetup w;
  const std::string base = AddPathSeparator(o.OutputDir) + o.BaseName;
  w.programPath = base + ".exe";
  if (o.Layout == TPackageLayout::OneFile) {
    w.dataFile = w.programPath;
    const std::string bytes = ReadWholeFile(w.programPath);
    const auto trailer = DecodeLoaderTrailer(
        reinterpret_cast<const uint8_t*>(bytes.data() + bytes.size() - kLoaderTrailerSize), bytes.size());
    EXPECT_TRUE(trailer.has_value());
    if (!trailer) return w;
    w.setupDataOffset = trailer->SetupDataOffset;
    w.fileDataOffset = trailer->FileDataOffset;
  } else {
    w.dataFile = base + "-0.bin";
  }
  TFile file(RealSystemFiles(), w.dataFile, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
  TSetupDataReadOptions options;
  options.RunningWindows = kWindows10;
  ReadSetupData(file, w.setupDataOffset, options, RealSystemApi().memory, w.data);
  return w;
}

// Every file entry's file, extracted in entry order with its MD5 checked.
inline std::vector<std::string> ExtractAll(const WrittenSetup& w, const std::string& scratchFile,
                                           const std::u16string& password = {}) {
  TFileExtractorSettings settings;
  settings.CompressMethod = w.data.Header.CompressMethod;
  settings.SetupProgramPath = w.programPath;
  settings.SourceDir = RemovePathSeparator(std::filesystem::path(w.programPath).parent_path().string());
  settings.FileDataOffset = w.fileDataOffset;
  settings.SlicesPerDisk = w.data.Header.SlicesPerDisk;
  settings.FileLocations = w.data.FileLocations;
  TFileExtractor extractor(settings, RealSystemFiles(), RealSystemApi().memory);
  extractor.SetCryptKey(password);
  std::vector<std::string> contents;
  for (const TSetupFileEntry& entry : w.data.Files) {
    const TSetupFileLocationEntry& location = w.data.FileLocations.at(size_t(entry.LocationEntry));
    {
      TFile out(RealSystemFiles(), scratchFile, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite,
                FileSharing::None);
      extractor.SeekTo(location, {});
      extractor.DecompressFile(location, out, true, {});
    }
    contents.push_back(ReadWholeFile(scratchFile));
  }
  return contents;
}

// Every file below a folder with its bytes, by name relative to it.
inline std::map<std::string, std::string> FolderContents(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = std::filesystem::relative(entry.path(), dir).string();
    files[name] = entry.is_regular_file() ? ReadWholeFile(entry.path().string()) : "<folder>";
  }
  return files;
}

}  // namespace package_test

// The whole-setup writer. Every file is read twice: once for its size and MD5,
// which find the files with the same contents and give the salts before any
// chunk starts, and once to be compressed. Files with the same contents are
// compared byte for byte before they share their data, so that no MD5
// collision can merge two different files.
#include "tools/setupwriter/setup_package.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <utility>

#include "setup/data/extract.h"
#include "setup/data/setup_password.h"
#include "setup/foundation/errors.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/md5.h"
#include "setup/foundation/real_system_api.h"
#include "setup/loader/loader_layout.h"
#include "tools/setupwriter/chunk_writer.h"
#include "tools/setupwriter/package_output.h"
#include "tools/setupwriter/setup_data_writer.h"
#include "tools/setupwriter/setup_defaults.h"
#include "tools/setupwriter/slice_writer.h"

namespace {

constexpr uint32_t kPieceSize = 1 << 16;

// A failure that names its file already.
class ENamedFileError : public ESetupError {
 public:
  using ESetupError::ESetupError;
};

// A failure while a file is read or written, naming it.
template <class Work>
auto NamingFile(const std::string& path, Work work) {
  try {
    return work();
  } catch (const ENamedFileError&) {
    throw;
  } catch (const ESetupError& e) {
    throw ENamedFileError(path + ": " + e.what());
  }
}

std::unique_ptr<TFile> OpenSource(const std::string& path) {
  return NamingFile(path, [&] {
    return std::make_unique<TFile>(RealSystemFiles(), path, FileCreateDisposition::OpenExisting, FileAccess::Read,
                                   FileSharing::Read);
  });
}

struct TContents {
  uint64_t size = 0;
  TMD5Digest md5{};
  bool operator<(const TContents& other) const {
    return size != other.size ? size < other.size : md5 < other.md5;
  }
};

TContents HashFile(const std::string& path) {
  const std::unique_ptr<TFile> file = OpenSource(path);
  std::unique_ptr<uint8_t[]> buffer = std::make_unique<uint8_t[]>(kPieceSize);
  TMD5Context md5;
  TContents contents;
  NamingFile(path, [&] {
    while (const uint32_t n = file->Read(buffer.get(), kPieceSize)) {
      md5.Update(buffer.get(), n);
      contents.size += n;
    }
  });
  contents.md5 = md5.Final();
  return contents;
}

// Two files of the same size, compared to their ends.
bool SameBytes(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const std::unique_ptr<TFile> fileA = OpenSource(a), fileB = OpenSource(b);
  std::unique_ptr<uint8_t[]> bytesA = std::make_unique<uint8_t[]>(kPieceSize);
  std::unique_ptr<uint8_t[]> bytesB = std::make_unique<uint8_t[]>(kPieceSize);
  for (;;) {
    const uint32_t n = NamingFile(a, [&] { return fileA->Read(bytesA.get(), kPieceSize); });
    const uint32_t m = NamingFile(b, [&] { return fileB->Read(bytesB.get(), kPieceSize); });
    if (n != m || std::memcmp(bytesA.get(), bytesB.get(), n) != 0) return false;
    if (n == 0) return true;
  }
}

// One stretch of stored file data, and the source it is read from.
struct TStoredData {
  size_t source;
  TContents contents;
  bool filtered;
};

// One file location: stored data with the time stamp and version of a file
// that has it. Files of the same contents but other time stamps share the
// data, not the location.
struct TPlannedLocation {
  size_t data;
  TSetupFileLocationEntry entry;
};

bool SameDescription(const TSetupFileLocationEntry& a, const TSetupFileLocationEntry& b) {
  return a.TimeStamp == b.TimeStamp && a.FileVersionMS == b.FileVersionMS && a.FileVersionLS == b.FileVersionLS &&
         a.Flags.Has(TSetupFileLocationFlag::VersionInfoValid) == b.Flags.Has(TSetupFileLocationFlag::VersionInfoValid) &&
         a.Flags.Has(TSetupFileLocationFlag::TimeStampInUTC) == b.Flags.Has(TSetupFileLocationFlag::TimeStampInUTC);
}

struct TPlan {
  std::vector<TStoredData> data;  // in stored order
  std::vector<TPlannedLocation> locations;
  uint64_t totalBytes = 0;
};

// The files the entries refer to, in the order of their first reference, so
// that an installation reads each chunk forward; the entries are pointed at
// their locations. A file no entry refers to is not stored.
TPlan PlanFiles(TSetupData& data, const std::vector<TPackageFile>& files) {
  TPlan plan;
  std::vector<int32_t> locationOf(files.size(), -1);
  std::map<std::pair<TContents, bool>, std::vector<size_t>> dataByContents;
  std::vector<std::vector<size_t>> locationsOfData;
  for (size_t e = 0; e < data.Files.size(); e++) {
    TSetupFileEntry& entry = data.Files[e];
    if (entry.LocationEntry < 0) continue;
    if (size_t(entry.LocationEntry) >= files.size()) {
      throw std::invalid_argument("file entry " + std::to_string(e) + " refers to file " +
                                  std::to_string(entry.LocationEntry) + " of " + std::to_string(files.size()));
    }
    const size_t source = size_t(entry.LocationEntry);
    if (locationOf[source] < 0) {
      const TPackageFile& file = files[source];
      const TContents contents = HashFile(file.SourcePath);
      std::vector<size_t>& candidates = dataByContents[{contents, file.CallFilter}];
      size_t stored = plan.data.size();
      for (size_t candidate : candidates) {
        if (SameBytes(files[plan.data[candidate].source].SourcePath, file.SourcePath)) {
          stored = candidate;
          break;
        }
      }
      if (stored == plan.data.size()) {
        candidates.push_back(stored);
        plan.data.push_back({source, contents, file.CallFilter});
        plan.totalBytes += contents.size;
      }
      if (stored == locationsOfData.size()) locationsOfData.emplace_back();
      std::vector<size_t>& sharing = locationsOfData[stored];
      size_t location = plan.locations.size();
      for (size_t l : sharing) {
        if (SameDescription(plan.locations[l].entry, file.Entry)) location = l;
      }
      if (location == plan.locations.size()) {
        sharing.push_back(location);
        plan.locations.push_back({stored, file.Entry});
      }
      locationOf[source] = int32_t(location);
    }
    entry.LocationEntry = locationOf[source];
  }
  return plan;
}

void AppendNumber(std::string& bytes, uint64_t value, int size) {
  for (int i = 0; i < size; i++, value >>= 8) bytes += char(uint8_t(value));
}

// A salt made from what the chunk's stored bytes depend on (its position, its
// files, the method and its settings) and the password: the same input gives
// the same salt, and two chunks of other contents get other salts, so that no
// two different streams are encrypted with one key stream.
std::array<uint8_t, 8> ContentsSalt(const std::string& tag, const std::string& contents,
                                    const TPackageOptions& options) {
  TMD5Context md5;
  md5.Update(tag);
  md5.Update(contents);
  std::string settings;
  AppendNumber(settings, uint64_t(options.CompressMethod), 1);
  AppendNumber(settings, uint64_t(options.Compressor.level), 4);
  AppendNumber(settings, options.Compressor.dictionarySize, 4);
  AppendNumber(settings, options.Compressor.lc * 100 + options.Compressor.lp * 10 + options.Compressor.pb, 2);
  md5.Update(settings);
  md5.Update(PasswordBytes(*options.Password));
  const TMD5Digest digest = md5.Final();
  std::array<uint8_t, 8> salt;
  std::copy(digest.begin(), digest.begin() + 8, salt.begin());
  return salt;
}

std::array<uint8_t, 8> RandomSalt() {
  std::random_device random;
  std::array<uint8_t, 8> salt;
  for (auto& b : salt) b = uint8_t(random());
  return salt;
}

std::string ChunkContents(const TPlan& plan, size_t first, size_t end) {
  std::string bytes;
  AppendNumber(bytes, first, 8);
  for (size_t d = first; d < end; d++) {
    AppendNumber(bytes, plan.data[d].contents.size, 8);
    bytes.append(reinterpret_cast<const char*>(plan.data[d].contents.md5.data()), 16);
    bytes += plan.data[d].filtered ? '\1' : '\0';
  }
  return bytes;
}

// Each encrypted chunk's salt, known before any is written: the header's
// password salt is made from them.
std::vector<TChunkSalt> ChunkSalts(const TPlan& plan, const TPackageOptions& options) {
  std::vector<TChunkSalt> salts;
  if (!options.Password) return salts;
  const size_t perChunk = options.Solid ? plan.data.size() : 1;
  for (size_t first = 0; first < plan.data.size(); first += perChunk) {
    const size_t end = std::min(plan.data.size(), first + perChunk);
    salts.push_back(options.Salts == TSaltSource::Random
                        ? RandomSalt()
                        : ContentsSalt("zelk setup chunk salt", ChunkContents(plan, first, end), options));
  }
  return salts;
}

// The file data: one chunk, or one per stored file; the locations of the plan
// point into it.
std::vector<TSetupFileLocationEntry> WriteFileData(const TPlan& plan, const std::vector<TPackageFile>& files,
                                                   const TPackageOptions& options, const std::vector<TChunkSalt>& salts,
                                                   TSliceWriter& slices) {
  TFileDataOptions dataOptions;
  dataOptions.CompressMethod = options.CompressMethod;
  dataOptions.Compressor = options.Compressor;
  const bool encrypted = options.Password.has_value();
  if (encrypted) dataOptions.Password = *options.Password;
  const bool compressed = options.CompressMethod != kCompressStored;
  TChunkWriter writer(slices, dataOptions);
  std::unique_ptr<uint8_t[]> buffer;
  uint64_t done = 0;
  const size_t perChunk = options.Solid ? plan.data.size() : 1;
  std::vector<size_t> written(plan.data.size());
  for (size_t first = 0, chunk = 0; first < plan.data.size(); first += perChunk, chunk++) {
    const size_t end = std::min(plan.data.size(), first + perChunk);
    const TChunkSalt salt = encrypted ? salts.at(chunk) : TChunkSalt{};
    uint64_t chunkBytes = 0;
    for (size_t d = first; d < end; d++) chunkBytes += plan.data[d].contents.size;
    writer.BeginChunk(compressed, encrypted, salt, chunkBytes);
    for (size_t d = first; d < end; d++) {
      const TStoredData& stored = plan.data[d];
      const std::string& path = files[stored.source].SourcePath;
      const std::unique_ptr<TFile> file = OpenSource(path);
      TSetupFileLocationEntry entry;
      if (stored.filtered) entry.Flags.Include(TSetupFileLocationFlag::CallInstructionOptimized);
      const auto read = [&](void* into, uint32_t count) {
        const uint32_t n = NamingFile(path, [&] { return file->Read(into, count); });
        done += n;
        if (options.Progress && n != 0) options.Progress(done, plan.totalBytes);
        return n;
      };
      written[d] = writer.AddFile(read, entry);
      const TSetupFileLocationEntry& location = writer.Locations()[written[d]];
      if (location.FileSize != stored.contents.size || location.MD5 != stored.contents.md5) {
        throw ENamedFileError(path + ": the file changed while the setup was being written");
      }
    }
    writer.EndChunk();
  }
  slices.Finish();
  std::vector<TSetupFileLocationEntry> locations;
  for (const TPlannedLocation& planned : plan.locations) {
    TSetupFileLocationEntry location = writer.Locations()[written[planned.data]];
    location.TimeStamp = planned.entry.TimeStamp;
    location.FileVersionMS = planned.entry.FileVersionMS;
    location.FileVersionLS = planned.entry.FileVersionLS;
    for (TSetupFileLocationFlag flag : {TSetupFileLocationFlag::VersionInfoValid, TSetupFileLocationFlag::TimeStampInUTC}) {
      if (planned.entry.Flags.Has(flag)) {
        location.Flags.Include(flag);
      } else {
        location.Flags.Exclude(flag);
      }
    }
    locations.push_back(location);
  }
  return locations;
}

// The built-in language and pictures where the data has none, the header's
// encryption and the modules the engine loads for the method.
void CompleteSetupData(TSetupData& data, const TPackageOptions& options, const std::vector<TChunkSalt>& salts) {
  if (data.Languages.empty()) data.Languages.push_back(EnglishLanguageEntry());
  if (data.WizardImage.empty()) data.WizardImage = DefaultWizardImage();
  if (data.WizardSmallImage.empty()) data.WizardSmallImage = DefaultWizardSmallImage();
  TSetupHeader& header = data.Header;
  header.CompressMethod = uint8_t(options.CompressMethod);
  header.SlicesPerDisk = options.SlicesPerDisk;
  if (options.CompressMethod == kCompressZlib || options.CompressMethod == kCompressBzip2) {
    data.DecompressorModule = options.DecompressorModule;
  }
  if (options.Password) {
    header.Options.Include(TSetupHeaderOption::PasswordRequired);
    header.Options.Include(TSetupHeaderOption::EncryptionUsed);
    std::string allSalts;
    for (const TChunkSalt& salt : salts) allSalts.append(reinterpret_cast<const char*>(salt.data()), salt.size());
    header.PasswordSalt =
        options.Salts == TSaltSource::Random ? RandomSalt() : ContentsSalt("zelk setup password salt", allSalts, options);
    header.PasswordHash = SetupPasswordHash(header.PasswordSalt, *options.Password);
    data.DecryptionModule = options.DecryptionModule;
  }
  data.Header = HeaderWithListCounts(data);
}

void CopyInto(TFile& out, const std::string& path, const std::string& outName) {
  const std::unique_ptr<TFile> in = OpenSource(path);
  std::unique_ptr<uint8_t[]> buffer = std::make_unique<uint8_t[]>(kPieceSize);
  for (;;) {
    const uint32_t n = NamingFile(path, [&] { return in->Read(buffer.get(), kPieceSize); });
    if (n == 0) break;
    NamingFile(outName, [&] { out.WriteBuffer(buffer.get(), n); });
  }
}

std::unique_ptr<TFile> CreateOutput(const std::string& path, const std::string& name) {
  return NamingFile(name, [&] {
    return std::make_unique<TFile>(RealSystemFiles(), path, FileCreateDisposition::CreateNew, FileAccess::ReadWrite,
                                   FileSharing::None);
  });
}

void CheckOptions(const TPackageOptions& options) {
  if (options.BaseName.empty()) throw std::invalid_argument("a setup needs a base name");
  if (options.CompressMethod < kCompressStored || options.CompressMethod > kCompressLzma) {
    throw std::invalid_argument("unknown compression method " + std::to_string(options.CompressMethod));
  }
  if (options.Layout == TPackageLayout::OneFile) {
    if (options.LoaderPath.empty() || options.EnginePath.empty()) {
      throw std::invalid_argument("a one-file setup needs the setup loader and the engine");
    }
    if (options.SliceSize != 0) throw std::invalid_argument("a one-file setup keeps its file data in one piece");
  }
  if (options.SlicesPerDisk < 1 || options.SlicesPerDisk > 26) {
    throw std::invalid_argument("slices per disk must be from 1 to 26");
  }
  if ((options.CompressMethod == kCompressZlib || options.CompressMethod == kCompressBzip2) &&
      options.DecompressorModule.empty()) {
    throw std::invalid_argument("zlib and bzip2 need the decompressor module");
  }
  if (options.Password) {
    if (options.Password->empty()) throw std::invalid_argument("an empty password encrypts nothing");
    if (options.DecryptionModule.empty()) throw std::invalid_argument("encryption needs the decryption module");
  }
}

// The setup data's head (the header and the entries) is written before the
// file data and the entries are let go, so that a setup of many files does
// not hold them while the compressor holds its dictionary.
void WriteHead(TFile& file, const std::string& name, TSetupData& data, const TPlan& plan) {
  NamingFile(name, [&] { WriteSetupDataHead(file, data, uint32_t(plan.locations.size())); });
  data = TSetupData();
}

void WriteOneFile(TSetupData& data, const TPlan& plan, const std::vector<TPackageFile>& files,
                  const TPackageOptions& options, const std::vector<TChunkSalt>& salts, TPackageOutput& output) {
  const std::string programName = options.ProgramName.empty() ? options.BaseName + ".exe" : options.ProgramName;
  const std::string name = AddPathSeparator(options.OutputDir) + programName;
  // The head waits beside the program until the file data is in.
  const std::string headPath = AddPathSeparator(output.TemporaryFolder()) + "setup data head";
  {
    const std::unique_ptr<TFile> head = CreateOutput(headPath, name);
    WriteHead(*head, name, data, plan);
  }
  const std::unique_ptr<TFile> out = CreateOutput(output.Stage(programName), name);
  CopyInto(*out, options.LoaderPath, name);
  TLoaderTrailer trailer;
  trailer.EngineOffset = out->Position();
  CopyInto(*out, options.EnginePath, name);
  trailer.EngineSize = out->Position() - trailer.EngineOffset;
  std::vector<TSetupFileLocationEntry> locations;
  NamingFile(name, [&] {
    TSliceWriter slices(*out);
    locations = WriteFileData(plan, files, options, salts, slices);
    trailer.FileDataOffset = slices.FileDataOffset();
  });
  NamingFile(name, [&] {
    out->SeekToEnd();
    trailer.SetupDataOffset = out->Position();
  });
  CopyInto(*out, headPath, name);
  NamingFile(name, [&] {
    WriteFileLocationsBlock(*out, locations);
    const std::string bytes = EncodeLoaderTrailer(trailer);
    out->WriteBuffer(bytes.data(), uint32_t(bytes.size()));
  });
}

// The "-0.bin" file, the slices and the engine; returns the names of the
// earlier output's slices that this one does not have.
std::vector<std::string> WriteSeparate(TSetupData& data, const TPlan& plan, const std::vector<TPackageFile>& files,
                                       const TPackageOptions& options, const std::vector<TChunkSalt>& salts,
                                       TPackageOutput& output) {
  const std::string folder = AddPathSeparator(options.OutputDir);
  const std::string dataName = options.BaseName + "-0.bin";
  const std::unique_ptr<TFile> dataFile = CreateOutput(output.Stage(dataName), folder + dataName);
  WriteHead(*dataFile, folder + dataName, data, plan);
  std::vector<TSetupFileLocationEntry> locations;
  uint32_t sliceCount = 0;
  {
    TSliceWriter slices(output.TemporaryFolder(), options.BaseName, options.SlicesPerDisk, options.SliceSize);
    try {
      locations = WriteFileData(plan, files, options, salts, slices);
    } catch (const ENamedFileError&) {
      throw;
    } catch (const ESetupError& e) {
      // The slice being written when it failed.
      throw ENamedFileError(folder + SliceFileName(options.BaseName, std::max<uint32_t>(slices.SliceCount(), 1) - 1,
                                                   options.SlicesPerDisk) + ": " + e.what());
    }
    sliceCount = slices.SliceCount();
  }
  for (uint32_t slice = 0; slice < sliceCount; slice++) output.Stage(SliceFileName(options.BaseName, slice, options.SlicesPerDisk));
  NamingFile(folder + dataName, [&] { WriteFileLocationsBlock(*dataFile, locations); });
  if (!options.EnginePath.empty()) {
    const std::string name = options.BaseName + ".exe";
    const std::unique_ptr<TFile> out = CreateOutput(output.Stage(name), folder + name);
    CopyInto(*out, options.EnginePath, folder + name);
  }
  std::vector<std::string> obsolete;
  for (uint32_t slice = sliceCount;; slice++) {
    const std::string name = SliceFileName(options.BaseName, slice, options.SlicesPerDisk);
    if (!FileExistsRedir(false, folder + name)) break;
    obsolete.push_back(name);
  }
  return obsolete;
}

}  // namespace

void WriteSetupPackage(TSetupData data, const std::vector<TPackageFile>& files, const TPackageOptions& options) {
  CheckOptions(options);
  const TPlan plan = PlanFiles(data, files);
  const std::vector<TChunkSalt> salts = ChunkSalts(plan, options);
  CompleteSetupData(data, options, salts);
  TPackageOutput output(RealSystemFiles(), options.OutputDir);
  if (options.Layout == TPackageLayout::OneFile) {
    WriteOneFile(data, plan, files, options, salts, output);
    output.Commit();
  } else {
    output.Commit(WriteSeparate(data, plan, files, options, salts, output));
  }
}

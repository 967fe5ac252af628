// setuptool data list|extract|pack: the setup data of a "-0.bin" file or of a
// one-file setup.exe, read and checked by the engine's own reader and
// extractor, and a minimal installable setup of a folder made by the writer of
// whole setups.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "setup/data/compress.h"
#include "setup/data/extract.h"
#include "setup/data/extract_replacing.h"
#include "setup/data/setup_data.h"
#include "setup/data/setup_password.h"
#include "setup/data/setup_records.h"
#include "setup/foundation/crc32.h"
#include "setup/foundation/errors.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/number_text.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_text.h"
#include "setup/loader/loader_layout.h"
#include "tools/setupwriter/setup_defaults.h"
#include "tools/setupwriter/setup_package.h"
#include "tools/setuptool/folder_setup.h"
#include "tools/setuptool/setuptool_commands.h"

namespace {

// The Windows whose version filter the listing reports: an entry the engine
// would drop there is marked, not hidden.
constexpr TWindowsVersion kReferenceWindows{PackWindowsVersion(10, 0, 19045), 0, true};

// Long strings (messages blocks, license texts, compiled code) as their size
// and checksum, so that one entry stays one readable line.
constexpr size_t kLongStringLimit = 200;
std::string stringText(const std::string& bytes) {
  if (bytes.size() <= kLongStringLimit) return QuotedBytes(bytes);
  char text[64];
  std::snprintf(text, sizeof text, "<%zu bytes, crc32 0x%08X>", bytes.size(),
                static_cast<unsigned>(Crc32(bytes.data(), bytes.size())));
  return text;
}

std::string hexBytes(const uint8_t* p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; i++) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02x", p[i]);
    out += digits;
  }
  return out;
}

std::string versionText(uint32_t v) {
  return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string(v & 0xFFFF);
}

std::string versionDataText(const TSetupVersionData& v) {
  return "win " + versionText(v.WinVersion) + " nt " + versionText(v.NTVersion) + " sp " +
         std::to_string(v.NTServicePack >> 8) + "." + std::to_string(v.NTServicePack & 0xFF);
}

template <class T>
std::string fieldText(const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    return stringText(value);
  } else if constexpr (std::is_same_v<T, std::u16string>) {
    return stringText(Utf16ToUtf8(value));
  } else if constexpr (std::is_same_v<T, TSetupVersionData>) {
    return versionDataText(value);
  } else if constexpr (IsSetFlags<T>::value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llx", int(2 * T::kBytes), static_cast<unsigned long long>(value.Bits()));
    return text;
  } else if constexpr (IsByteArray<T>::value) {
    return hexBytes(value.data(), value.size());
  } else if constexpr (std::is_enum_v<T>) {
    return std::to_string(static_cast<long long>(std::underlying_type_t<T>(value)));
  } else {
    return std::to_string(value);
  }
}

// Every field of the record's table, in stored order.
template <class R>
std::vector<std::pair<std::string, std::string>> recordFields(const R& record) {
  std::vector<std::pair<std::string, std::string>> fields;
  ForEachField(TRecordLayout<R>::kFields,
               [&](const auto& field) { fields.emplace_back(field.name, fieldText(record.*(field.member))); });
  return fields;
}

template <class R>
std::string recordLine(const R& record) {
  std::string line;
  for (const auto& [name, value] : recordFields(record)) line += (line.empty() ? "" : " ") + name + "=" + value;
  return line;
}

// The header's option names by element number, for the listing.
const char* const kHeaderOptionNames[] = {
    "",
    "Uninstallable", "CreateAppFolder", "NoDirPage", "NoGroupPage", "AllowNoShortcuts", "RestartAlways",
    "PersonalGroupAlways", "MainWindowVisible", "MainWindowCaption", "MainWindowResizable",
    "MainWindowMaximized", "WarnIfDirMissing", "PasswordRequired", "RootDirAllowed", "NoFinishedPage",
    "AssociationsChanged", "UninstallRegKey", "ReusePrevDir", "GradientHorizontal", "ReusePrevGroup",
    "UpdateLogAppName", "ReusePrevSetupType", "NoReadyMemo", "ComponentsListAlwaysShown", "FlatComponentsList",
    "ComponentSizesShown", "ReusePrevTasks", "NoReadyPage", "DirAlwaysOnReadyPage", "GroupAlwaysOnReadyPage",
    "UncPathAllowed", "UserInfoPageShown", "ReusePrevUserInfo", "UninstallRestart", "RestartIfRunNeeds",
    "TaskTreeLines", "CancelDuringInstall", "StretchWizardImages", "AppendDirNameOnBrowse",
    "AppendGroupNameOnBrowse", "EncryptionUsed", "EnvironmentChanged",
};

std::string headerOptionNames(const TSetupHeaderOptions& options) {
  std::string names;
  for (unsigned bit = 0; bit < 8 * TSetupHeaderOptions::kBytes; bit++) {
    if (!((options.Bits() >> bit) & 1)) continue;
    names += names.empty() ? "" : " ";
    names += bit < std::size(kHeaderOptionNames) && *kHeaderOptionNames[bit] ? kHeaderOptionNames[bit]
                                                                              : "bit" + std::to_string(bit);
  }
  return names;
}

// Where the setup data and the file data of SETUP are.
struct SetupSource {
  std::string programPath;  // the setup program: slice names and SourceDir come from it
  std::string dataFile;
  uint64_t setupDataOffset = 0;
  uint64_t fileDataOffset = 0;
  bool oneFile = false;
};

std::string folderOf(const std::string& path) {
  const std::string folder = PathExtractDir(path, SystemLeadBytes());
  return folder.empty() ? "." : folder;
}

// A file that ends in a sound loader trailer is a one-file setup; anything
// else is read as a plain "-0.bin" data file, whose identifier check then
// speaks for it.
SetupSource locateSetup(const std::string& path) {
  SetupSource source;
  source.dataFile = path;
  std::unique_ptr<TFile> file = OpenSetupDataFile(RealSystemFiles(), path);
  const uint64_t size = file->Size();
  if (size >= kLoaderTrailerSize) {
    uint8_t bytes[kLoaderTrailerSize];
    file->Seek(size - kLoaderTrailerSize);
    file->ReadBuffer(bytes, kLoaderTrailerSize);
    if (const auto trailer = DecodeLoaderTrailer(bytes, size)) {
      source.oneFile = true;
      source.programPath = path;
      source.setupDataOffset = trailer->SetupDataOffset;
      source.fileDataOffset = trailer->FileDataOffset;
      return source;
    }
  }
  source.programPath = EndsWithTextAscii(path, "-0.bin") ? path.substr(0, path.size() - 6) + ".exe" : path;
  return source;
}

// Everything the engine reads, checked as the engine checks it.
TSetupData readSetup(const SetupSource& source) {
  TFile file(RealSystemFiles(), source.dataFile, FileCreateDisposition::OpenExisting, FileAccess::Read,
             FileSharing::Read);
  TSetupDataReadOptions options;
  options.RunningWindows = kReferenceWindows;
  options.KeepStoredIndices = true;
  TSetupData data;
  ReadSetupData(file, source.setupDataOffset, options, RealSystemApi().memory, data);
  return data;
}

// The same entry lists without the version filter, for the listing; called
// only on data the engine's reader has accepted.
struct StoredLists {
  TSetupData all;
};

StoredLists readStoredLists(const SetupSource& source) {
  TFile file(RealSystemFiles(), source.dataFile, FileCreateDisposition::OpenExisting, FileAccess::Read,
             FileSharing::Read);
  TSetupDataReadOptions options;
  options.VersionFilter = false;
  StoredLists lists;
  ReadSetupData(file, source.setupDataOffset, options, RealSystemApi().memory, lists.all);
  return lists;
}

template <class R>
void printList(const char* name, const std::vector<R>& list, const std::vector<uint32_t>* kept) {
  std::printf("%s: %zu\n", name, list.size());
  for (size_t i = 0; i < list.size(); i++) {
    const bool dropped = kept && std::find(kept->begin(), kept->end(), uint32_t(i)) == kept->end();
    std::printf("%s[%zu]%s: %s\n", name, i, dropped ? " (dropped by the version filter)" : "",
                recordLine(list[i]).c_str());
  }
}

std::string byteStringText(const std::string& bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%zu bytes, crc32 0x%08X", bytes.size(),
                static_cast<unsigned>(Crc32(bytes.data(), bytes.size())));
  return text;
}

// Which file holds the location's first and last byte.
std::string locationPlace(const SetupSource& source, const TSetupHeader& header,
                          const TSetupFileLocationEntry& location) {
  if (source.fileDataOffset != 0) {
    return "setup program at " + std::to_string(source.fileDataOffset + location.StartOffset);
  }
  const std::string base = SliceBaseName(source.programPath);
  std::string place = SliceFileName(base, location.FirstSlice, header.SlicesPerDisk) + " at " +
                      std::to_string(location.StartOffset);
  if (location.LastSlice != location.FirstSlice) {
    place += " to " + SliceFileName(base, location.LastSlice, header.SlicesPerDisk);
  }
  return place;
}

int failWith(const std::exception& e) {
  std::fprintf(stderr, "%s\n", e.what());
  return kExitFailed;
}

int list(const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError(kDataCommand);
  SetupSource source;
  TSetupData engine;
  StoredLists stored;
  // Everything is read and checked before anything is printed: a damaged
  // setup prints the engine's message alone.
  try {
    source = locateSetup(args[1]);
    engine = readSetup(source);
    stored = readStoredLists(source);
  } catch (const std::exception& e) {
    return failWith(e);
  }
  const TSetupData& d = stored.all;
  const TStoredEntryIndices& k = engine.StoredIndices;
  std::printf("setup: %s\n", source.oneFile ? "one-file setup program" : "setup data file");
  std::printf("setup data offset: %llu\n", static_cast<unsigned long long>(source.setupDataOffset));
  std::printf("file data: %s\n", source.fileDataOffset != 0
                                     ? ("setup program at " + std::to_string(source.fileDataOffset)).c_str()
                                     : "slice files");
  std::printf("version filter: Windows NT %s\n", versionText(kReferenceWindows.Version).c_str());
  for (const auto& [name, value] : recordFields(d.Header)) {
    const std::string names = name == "Options" ? headerOptionNames(d.Header.Options) : "";
    std::printf("header %s: %s%s\n", name.c_str(), value.c_str(), names.empty() ? "" : (" (" + names + ")").c_str());
  }
  printList("languages", d.Languages, nullptr);
  printList("custom messages", d.CustomMessages, nullptr);
  printList("permissions", d.Permissions, nullptr);
  printList("types", d.Types, &k.Types);
  printList("components", d.Components, &k.Components);
  printList("tasks", d.Tasks, &k.Tasks);
  printList("dirs", d.Dirs, &k.Dirs);
  printList("files", d.Files, &k.Files);
  printList("shortcuts", d.Shortcuts, &k.Shortcuts);
  printList("ini entries", d.IniEntries, &k.IniEntries);
  printList("registry entries", d.RegistryEntries, &k.RegistryEntries);
  printList("install deletions", d.InstallDeleteEntries, &k.InstallDeleteEntries);
  printList("uninstall deletions", d.UninstallDeleteEntries, &k.UninstallDeleteEntries);
  printList("run entries", d.RunEntries, &k.RunEntries);
  printList("uninstall run entries", d.UninstallRunEntries, &k.UninstallRunEntries);
  std::printf("wizard image: %s\n", byteStringText(d.WizardImage).c_str());
  std::printf("wizard small image: %s\n", byteStringText(d.WizardSmallImage).c_str());
  if (!d.DecompressorModule.empty()) std::printf("decompressor module: %s\n", byteStringText(d.DecompressorModule).c_str());
  if (!d.DecryptionModule.empty()) std::printf("decryption module: %s\n", byteStringText(d.DecryptionModule).c_str());
  std::printf("file locations: %zu\n", d.FileLocations.size());
  for (size_t i = 0; i < d.FileLocations.size(); i++) {
    std::printf("file locations[%zu]: %s in %s\n", i, recordLine(d.FileLocations[i]).c_str(),
                locationPlace(source, d.Header, d.FileLocations[i]).c_str());
  }
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

// ---- extract

// A destination name as a path below the output folder: "{app}" is the folder
// itself, another leading constant a subfolder of its name. A name that
// would leave the folder (absolute, a drive, "." or "..") is refused. A
// double-byte character of the setup's code page is copied whole, so that
// its second byte is neither a separator nor a brace.
std::optional<std::string> outputPath(const std::string& outDir, const std::string& destName,
                                      const TLeadBytes& leadBytes) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < destName.size();) {
    const size_t next = NextCharIndex(destName, i, leadBytes);
    if (next == i + 1 && IsPathSeparator(destName[i])) {
      parts.emplace_back();
    } else {
      parts.back().append(destName, i, next - i);
    }
    i = next;
  }
  std::string path = outDir;
  bool any = false;
  for (size_t i = 0; i < parts.size(); i++) {
    std::string name;
    for (size_t j = 0; j < parts[i].size();) {
      size_t next = NextCharIndex(parts[i], j, leadBytes);
      const char c = parts[i][j];
      if (next > j + 1) {
        name.append(parts[i], j, next - j);
      } else if (c == '{' && j + 1 < parts[i].size() && parts[i][j + 1] == '{') {
        name += '{';
        next = j + 2;
      } else if (c != '{' && c != '}') {
        name += c == ':' && i == 0 && parts[i][0] == '{' ? '_' : c;
      }
      j = next;
    }
    if (i == 0 && parts[i] == "{app}") continue;
    if (parts[i].empty()) {
      if (i == 0) return std::nullopt;  // an absolute name
      continue;
    }
    if (name.empty() || name == "." || name == ".." || name.find(':') != std::string::npos) return std::nullopt;
    path += PathSeparator() + name;
    any = true;
  }
  if (!any) return std::nullopt;
  return path;
}

bool makeFolders(const std::string& path) {
  if (DirExistsRedir(false, path)) return true;
  const std::string parent = folderOf(path);
  if (parent != path && parent != "." && !makeFolders(parent)) return false;
  return CreateDirectoryRedir(false, path) || DirExistsRedir(false, path);
}

int extract(const std::vector<std::string>& args) {
  std::string setupPath, outDir, password;
  bool havePassword = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--password" && i + 1 < args.size() && !havePassword) {
      password = args[++i];
      havePassword = true;
    } else if (setupPath.empty() && !args[i].empty() && args[i][0] != '-') {
      setupPath = args[i];
    } else if (outDir.empty() && !args[i].empty() && args[i][0] != '-') {
      outDir = RemovePathSeparator(args[i]);
    } else {
      return UsageError(kDataCommand);
    }
  }
  if (setupPath.empty() || outDir.empty()) return UsageError(kDataCommand);

  try {
    const SetupSource source = locateSetup(setupPath);
    readSetup(source);
    const TSetupData d = readStoredLists(source).all;
    const bool encrypted = std::any_of(d.FileLocations.begin(), d.FileLocations.end(), [](const auto& l) {
      return l.Flags.Has(TSetupFileLocationFlag::ChunkEncrypted);
    });
    if (encrypted && !havePassword) {
      std::fprintf(stderr, "setuptool: %s: the file data is encrypted; give --password\n", setupPath.c_str());
      return kExitFailed;
    }
    if (havePassword && d.Header.Options.Has(TSetupHeaderOption::PasswordRequired) &&
        !TestSetupPassword(d.Header, AnsiToUtf16(password))) {
      std::fprintf(stderr, "setuptool: %s: the password is not correct\n", setupPath.c_str());
      return kExitFailed;
    }
    if (!makeFolders(outDir)) throw EFileError(LastErrorCode());

    TFileExtractorSettings settings;
    settings.CompressMethod = d.Header.CompressMethod;
    settings.SetupProgramPath = source.programPath;
    settings.SourceDir = folderOf(source.programPath);
    settings.FileDataOffset = source.fileDataOffset;
    settings.SlicesPerDisk = d.Header.SlicesPerDisk;
    settings.FileLocations = d.FileLocations;
    TFileExtractor extractor(settings, RealSystemFiles(), RealSystemApi().memory);
    extractor.SetCryptKey(AnsiToUtf16(password));

    for (const TSetupDirEntry& dir : d.Dirs) {
      const auto path = outputPath(outDir, dir.DirName, d.Header.LeadBytes);
      if (path && !makeFolders(*path)) throw EFileError(LastErrorCode());
    }
    size_t written = 0;
    for (size_t i = 0; i < d.Files.size(); i++) {
      const TSetupFileEntry& entry = d.Files[i];
      if (entry.LocationEntry < 0) continue;  // an external file: nothing to extract
      const auto path = outputPath(outDir, entry.DestName, d.Header.LeadBytes);
      if (!path) {
        std::fprintf(stderr, "setuptool: file entry %zu: destination %s leaves the output folder\n", i,
                     QuotedBytes(entry.DestName).c_str());
        return kExitFailed;
      }
      if (!makeFolders(folderOf(*path))) throw EFileError(LastErrorCode());
      const TSetupFileLocationEntry& location = d.FileLocations[size_t(entry.LocationEntry)];
      ExtractFileReplacing(extractor, RealSystemFiles(), RealSystemApi().clock, location, true, false, *path);
      std::printf("%s\n", path->c_str());
      written++;
    }
    std::printf("%zu files extracted\n", written);
  } catch (const EAbort&) {
    std::fprintf(stderr, "setuptool: %s: a slice of the file data is missing\n", setupPath.c_str());
    return kExitFailed;
  } catch (const std::exception& e) {
    return failWith(e);
  }
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

// ---- pack

std::string nameOf(const std::string& path) { return PathExtractName(path, SystemLeadBytes()); }

// A support module's image; a failure names the file.
std::string moduleImage(const std::string& path) {
  try {
    TFile in(RealSystemFiles(), path, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
    std::string bytes(in.Size(), '\0');
    if (!bytes.empty()) in.ReadBuffer(bytes.data(), uint32_t(bytes.size()));
    return bytes;
  } catch (const EFileError& e) {
    throw ESetupError("setuptool: " + path + ": " + e.what());
  }
}

struct PackOptions {
  std::string sourceDir, out;
  int method = kCompressLzma;
  std::optional<std::string> password;
  uint64_t sliceSize = 0;
  std::string modulesDir;
  bool oneFile = false;
  std::string loader, engine;  // the programs a one-file setup starts with; engine: also beside a data file
  std::string decompressorModule, cryptModule;  // the images the setup carries
};

// The folder's setup, by the writer of whole setups: a one-file setup named
// as given, or NAME-0.bin with its slices (and the engine as NAME.exe).
void writePack(const PackOptions& o) {
  TFolderSetup setup = DescribeFolderSetup(o.sourceDir);
  TPackageOptions options;
  options.OutputDir = folderOf(o.out);
  const std::string name = nameOf(o.out);
  if (o.oneFile) {
    options.Layout = TPackageLayout::OneFile;
    options.ProgramName = name;
    options.BaseName = SliceBaseName(o.out);
    if (options.BaseName.empty()) options.BaseName = name;
    options.LoaderPath = o.loader;
  } else {
    options.Layout = TPackageLayout::Separate;
    options.BaseName = name.substr(0, name.size() - 6);
    options.SliceSize = o.sliceSize;
  }
  options.EnginePath = o.engine;
  options.CompressMethod = o.method;
  if (o.password) options.Password = AnsiToUtf16(*o.password);
  options.DecompressorModule = o.decompressorModule;
  options.DecryptionModule = o.cryptModule;
  WriteSetupPackage(std::move(setup.data), setup.files, options);
}

std::optional<int> methodByName(const std::string& name) {
  if (name == "lzma") return kCompressLzma;
  if (name == "zlib") return kCompressZlib;
  if (name == "bzip2") return kCompressBzip2;
  if (name == "none") return kCompressStored;
  return std::nullopt;
}

// A program a setup carries, as found beside the tool when it is not given.
// Only a file that was given is trusted to be meant when it is missing.
bool findBesideTool(std::string& path, const char* name, const char* what, const char* option) {
  if (!path.empty()) return true;
  const std::string folder = ToolFolder();
  path = AddPathSeparator(folder) + name;
  if (FileExistsRedir(false, path)) return true;
  std::fprintf(stderr, "setuptool: a one-file setup needs %s: %s is not in %s beside setuptool; give %s FILE\n", what,
               name, folder.c_str(), option);
  return false;
}

// Throws, naming the file, unless a program to be copied into the output can
// be read: checked before anything is written, so that a wrong name costs no
// earlier output.
void checkReadable(const std::string& path) {
  try {
    TFile in(RealSystemFiles(), path, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
    char byte;
    in.Read(&byte, 1);
  } catch (const EFileError& e) {
    throw ESetupError("setuptool: " + path + ": " + e.what());
  }
}

int pack(const std::vector<std::string>& args) {
  PackOptions o;
  bool methodGiven = false, sliceGiven = false;
  // The names that are no option's value, with where they stand, so that
  // the older "--one-file LOADER ENGINE" is told from "--one-file" alone.
  std::vector<std::pair<size_t, std::string>> names;
  size_t oneFileAt = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--compression" && hasValue && !methodGiven) {
      const auto method = methodByName(args[++i]);
      if (!method) return UsageError(kDataCommand);
      o.method = *method;
      methodGiven = true;
    } else if (a == "--encrypt" && hasValue && !o.password) {
      o.password = args[++i];
      if (o.password->empty()) return UsageError(kDataCommand);
    } else if (a == "--slice-size" && hasValue && !sliceGiven) {
      const auto size = ParseDigits(args[++i], 10, UINT32_MAX);
      // Room for the slice header and more.
      if (!size || *size <= kSliceHeaderSize + kChunkIdentifierSize + kChunkSaltSize) return UsageError(kDataCommand);
      o.sliceSize = *size;
      sliceGiven = true;
    } else if (a == "--modules" && hasValue && o.modulesDir.empty()) {
      o.modulesDir = args[++i];
    } else if (a == "--one-file" && !o.oneFile) {
      o.oneFile = true;
      oneFileAt = i;
    } else if (a == "--loader" && hasValue && o.loader.empty()) {
      o.loader = args[++i];
    } else if (a == "--engine" && hasValue && o.engine.empty()) {
      o.engine = args[++i];
    } else if (!a.empty() && a[0] != '-') {
      names.emplace_back(i, a);
    } else {
      return UsageError(kDataCommand);
    }
  }
  // Four names: the two right after "--one-file" are the loader and the
  // engine, which then are not given again by option.
  if (o.oneFile && names.size() == 4) {
    const auto at = std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.first == oneFileAt + 1; });
    if (at == names.end() || at + 1 == names.end() || (at + 1)->first != oneFileAt + 2) {
      return UsageError(kDataCommand);
    }
    if (!o.loader.empty() || !o.engine.empty()) return UsageError(kDataCommand);
    o.loader = at->second;
    o.engine = (at + 1)->second;
    names.erase(at, at + 2);
  }
  if (names.size() != 2) return UsageError(kDataCommand);
  o.sourceDir = names[0].second;
  o.out = names[1].second;
  const bool oneFile = o.oneFile;
  if (!oneFile && !o.loader.empty()) {
    std::fprintf(stderr, "setuptool: only a one-file setup starts with the setup loader; --loader needs --one-file\n");
    return kExitUsage;
  }
  if (oneFile && sliceGiven) {
    std::fprintf(stderr, "setuptool: a one-file setup keeps its file data inside itself; --slice-size does not apply\n");
    return kExitUsage;
  }
  if (!oneFile && (!EndsWithTextAscii(o.out, "-0.bin") || nameOf(o.out).size() <= 6)) {
    std::fprintf(stderr, "setuptool: %s: the setup data file must be named NAME-0.bin\n", o.out.c_str());
    return kExitUsage;
  }
  const bool needsDecompressor = o.method == kCompressZlib || o.method == kCompressBzip2;
  if ((needsDecompressor || o.password) && o.modulesDir.empty()) {
    // By default the modules come from beside the tool, as the build lays
    // them out; only a given folder is trusted to be meant when one is missing.
    const std::string folder = ToolFolder();
    for (const char* module : {needsDecompressor ? "zsdecmp.dll" : nullptr, o.password ? "zscrypt.dll" : nullptr}) {
      if (module && !FileExistsRedir(false, AddPathSeparator(folder) + module)) {
        std::fprintf(stderr,
                     "setuptool: zlib, bzip2 and encryption need the support modules: %s is not in %s beside "
                     "setuptool; give --modules DIR\n",
                     module, folder.c_str());
        return kExitUsage;
      }
    }
    o.modulesDir = folder;
  }
  if (oneFile && (!findBesideTool(o.loader, "SetupLoader.exe", "the setup loader", "--loader") ||
                  !findBesideTool(o.engine, "Setup.exe", "the engine", "--engine"))) {
    return kExitUsage;
  }
  if (!DirExistsRedir(false, o.sourceDir)) {
    std::fprintf(stderr, "setuptool: %s: no such folder\n", o.sourceDir.c_str());
    return kExitFailed;
  }
  try {
    // Before anything is written, so that a missing module leaves no output.
    if (o.method == kCompressZlib || o.method == kCompressBzip2) {
      o.decompressorModule = moduleImage(AddPathSeparator(o.modulesDir) + "zsdecmp.dll");
    }
    if (o.password) o.cryptModule = moduleImage(AddPathSeparator(o.modulesDir) + "zscrypt.dll");
    if (oneFile) checkReadable(o.loader);
    if (!o.engine.empty()) checkReadable(o.engine);
  } catch (const std::exception& e) {
    return failWith(e);
  }
  // The writer leaves nothing of a failed run and earlier output as it was.
  try {
    writePack(o);
  } catch (const std::exception& e) {
    return failWith(e);
  }
  return kExitOk;
}

int run(const std::vector<std::string>& args) {
  // Every message the engine's reader and extractor may raise reads as the
  // installer would show it.
  try {
    ActiveMessages().ParseMessagesBlock(BuildMessagesBlock(BuiltInEnglishMessages()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "setuptool: the built-in English messages: %s\n", e.what());
    return kExitFailed;
  }
  if (!args.empty() && args[0] == "list") return list(args);
  if (!args.empty() && args[0] == "extract") return extract(args);
  if (!args.empty() && args[0] == "pack") return pack(args);
  return UsageError(kDataCommand);
}

}  // namespace

// The support modules, SetupLoader.exe and Setup.exe come from beside
// setuptool unless given; the older "--one-file LOADER ENGINE" still names
// the two programs.
const SetuptoolCommand kDataCommand = {
    "data",
    "data list SETUP\n"
    "data extract SETUP DIR [--password PASSWORD]\n"
    "data pack DIR NAME-0.bin [--compression lzma|zlib|bzip2|none] [--encrypt PASSWORD] [--slice-size N] [--modules DIR] [--engine ENGINE]\n"
    "data pack DIR OUT.exe --one-file [--loader LOADER] [--engine ENGINE] [--compression ...] "
    "[--encrypt PASSWORD] [--modules DIR]",
    run};

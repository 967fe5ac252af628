// The setup data container: where the data file is, its identifier, block 1
// (header, entry lists, wizard images, support modules) and block 2 (file
// locations), read once into the installer's setup state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "setup/data/setup_struct.h"
#include "setup/foundation/system_files.h"
#include "setup/foundation/system_memory.h"

class TFile;

// Built-in English texts of the three failures that can come before any
// language's messages are loaded; a loaded language's own texts win.
inline constexpr char kSetupFileCorruptOrWrongVerText[] =
    "The setup files are corrupted, or are incompatible with this version of Setup. Please correct the problem or "
    "obtain a new copy of the program.";
inline constexpr char kSetupFileMissingText[] =
    "The file %1 is missing from the installation directory. Please correct the problem or obtain a new copy of the "
    "program.";

// For each kept entry of a filtered list, its index in the stored order
// (kept only when a debugger asks for it).
struct TStoredEntryIndices {
  std::vector<uint32_t> Types, Components, Tasks, Dirs, Files, Shortcuts, IniEntries, RegistryEntries,
      InstallDeleteEntries, UninstallDeleteEntries, RunEntries, UninstallRunEntries;
};

struct TSetupData {
  TSetupHeader Header;
  std::vector<TSetupLanguageEntry> Languages;
  std::vector<TSetupCustomMessageEntry> CustomMessages;
  std::vector<TSetupPermissionEntry> Permissions;
  std::vector<TSetupTypeEntry> Types;
  std::vector<TSetupComponentEntry> Components;
  std::vector<TSetupTaskEntry> Tasks;
  std::vector<TSetupDirEntry> Dirs;
  std::vector<TSetupFileEntry> Files;
  std::vector<TSetupShortcutEntry> Shortcuts;
  std::vector<TSetupIniEntry> IniEntries;
  std::vector<TSetupRegistryEntry> RegistryEntries;
  std::vector<TSetupDeleteEntry> InstallDeleteEntries;
  std::vector<TSetupDeleteEntry> UninstallDeleteEntries;
  std::vector<TSetupRunEntry> RunEntries;
  std::vector<TSetupRunEntry> UninstallRunEntries;
  std::vector<TSetupFileLocationEntry> FileLocations;
  std::string WizardImage;        // a Windows bitmap file image
  std::string WizardSmallImage;   // likewise
  std::string DecompressorModule;  // only for compression methods 1 and 2
  std::string DecryptionModule;    // only with EncryptionUsed
  TStoredEntryIndices StoredIndices;
};

// The plain-mode data file: the setup program's path without its extension,
// plus "-0.bin".
std::string SetupDataFileName(const std::string& setupProgramPath);

// Raises SetupFileMissing (with the name without folder) when the file does
// not exist; other open failures raise EFileError.
std::unique_ptr<TFile> OpenSetupDataFile(SystemFiles& files, const std::string& fileName);

struct TSetupDataReadOptions {
  TWindowsVersion RunningWindows;
  bool KeepStoredIndices = false;
  // False reads every entry as stored, for tools that list a setup (each
  // entry is then at its stored index, and none are kept); the references of
  // the entries the filter would drop are checked all the same.
  bool VersionFilter = true;
  // Runs after the setup types are read, before the other lists: the driver's
  // language activation and start-up checks. What it raises passes unchanged.
  std::function<void(TSetupData&)> EarlyChecks;
};

// Reads the setup data at offset of the opened file into data. A wrong
// identifier raises SetupFileCorruptOrWrongVer; bad blocks or damaged records
// SetupFileCorrupt, and so does an entry whose index into the languages, permission sets or
// file locations points past that list, or a SlicesPerDisk below 1. The
// blocks' decompressor takes its memory from memory.
void ReadSetupData(TFile& file, uint64_t setupDataOffset, const TSetupDataReadOptions& options, SystemMemory& memory,
                   TSetupData& data);

// Writing a whole setup: the setup data, the file data in chunks and slices,
// and the programs around them, in either layout (a setup program that holds
// everything, or a program beside "-0.bin" and its slices). The same input
// gives the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "setup/data/setup_data.h"
#include "tools/setupwriter/compressor.h"

// One file the setup carries, read only while it is written.
struct TPackageFile {
  std::string SourcePath;
  // TimeStamp, the version fields and the flags VersionInfoValid and
  // TimeStampInUTC; the writer fills in the rest.
  TSetupFileLocationEntry Entry;
  // Executable code: the data goes through the call-instruction filter.
  bool CallFilter = false;
};

enum class TPackageLayout {
  OneFile,    // OutputDir\BaseName.exe: loader, engine, file data and setup data
  Separate,   // BaseName.exe (the engine), BaseName-0.bin, and BaseName-1.bin ... for the file data
};

enum class TSaltSource {
  Contents,  // from the chunk's contents and the password: the same input, the same bytes
  Random,
};

struct TPackageOptions {
  std::string OutputDir;
  std::string BaseName = "setup";
  // OneFile: the program's file name, when it is not BaseName + ".exe".
  std::string ProgramName;
  TPackageLayout Layout = TPackageLayout::OneFile;
  std::string LoaderPath;  // OneFile only
  std::string EnginePath;
  int CompressMethod = kCompressLzma;
  TCompressorOptions Compressor{9, 32u << 20};
  bool Solid = true;  // false: one chunk per file
  // Encrypts every chunk; sets the header's hash, PasswordRequired and
  // EncryptionUsed.
  std::optional<std::u16string> Password;
  TSaltSource Salts = TSaltSource::Contents;
  uint64_t SliceSize = 0;  // Separate only; 0: one slice as large as its header allows
  int32_t SlicesPerDisk = 1;
  // Images of the support modules, carried when the method or the password
  // needs them.
  std::string DecompressorModule;
  std::string DecryptionModule;
  // Bytes of file data compressed so far and in all, after every 64 KB read
  // while the file data is written (files stored once count once).
  std::function<void(uint64_t done, uint64_t total)> Progress;
};

// data.Files[i].LocationEntry indexes files (-1: external); files with the
// same contents are stored once and their entries share a location (files
// of other time stamps or versions: their own location of the same data). The
// writer fills data.FileLocations and the header's counts; data without
// languages gets the built-in English, without wizard pictures the default
// ones (setup_defaults.h). Everything is
// written under temporary names and replaces earlier output only once
// complete; on failure nothing of this run is left and earlier output is as
// it was. Errors raise ESetupError naming the file; options that cannot
// make a setup (a missing program or module, a slice size for one file)
// raise std::invalid_argument before anything is read.
void WriteSetupPackage(TSetupData data, const std::vector<TPackageFile>& files, const TPackageOptions& options);

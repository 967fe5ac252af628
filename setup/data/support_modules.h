// The support modules at run time: a module file written from the setup data
// and loaded into the process, the decompressor module's entry points bound
// from it, all or nothing, and in force while it is loaded, and the modules
// of one setup (the decryption module's binding is arcfour.h's).
#pragma once

#include <memory>
#include <string>

#include "setup/data/arcfour.h"
#include "setup/data/decompressor_module.h"

struct TSetupData;

inline constexpr char kZlibBindFailedText[] = "ZlibInitDecompressFunctions failed";
inline constexpr char kBZip2BindFailedText[] = "BZInitDecompressFunctions failed";

// A module file loaded into the process; unloaded when destroyed. Windows only.
class TSupportModule {
 public:
  // Raises ESetupError "Failed to load DLL "path"".
  explicit TSupportModule(const std::string& path);
  ~TSupportModule();
  TSupportModule(const TSupportModule&) = delete;
  TSupportModule& operator=(const TSupportModule&) = delete;

  const std::string& path() const { return path_; }
  void* Export(const char* name) const;  // nullptr when the module lacks it
  TExportLookup Exports() const;

 private:
  std::string path_;
  void* handle_;
};

// Writes a module image that the setup data carries to path, replacing any
// file there, and loads it.
std::unique_ptr<TSupportModule> WriteSupportModule(const std::string& path, const std::string& image);

// The decompressor module's entry points for one compression method (zlib or
// bzip2), in force for new decompressors from construction until destruction,
// which puts the linked-in ones back. Decompressors made while it was in
// force must be gone before it is.
class TDecompressorModule {
 public:
  // Raises ESetupError with the method's bind failure text when an export is
  // missing, ECompressInternalError for a method without a module.
  TDecompressorModule(const TExportLookup& exports, int method);
  ~TDecompressorModule();
  TDecompressorModule(const TDecompressorModule&) = delete;
  TDecompressorModule& operator=(const TDecompressorModule&) = delete;

  const TZlibFunctions& zlib() const { return zlib_; }
  const TBZip2Functions& bzip2() const { return bzip2_; }

 private:
  int method_;
  TZlibFunctions zlib_;
  TBZip2Functions bzip2_;
};

// File names of the support modules in the "_zsetup" folder.
inline constexpr char kDecompressorModuleFileName[] = "_zsdecmp.dll";
inline constexpr char kCryptModuleFileName[] = "_zscrypt.dll";

// The support modules one setup needs, written from its setup data into the
// "_zsetup" folder, loaded and bound: the decompressor module for compression
// methods 1 and 2, the decryption module with EncryptionUsed. Destruction
// unbinds and unloads them, the decryption module first; it must come before
// the folder is removed and after the extractor is gone. Windows only.
class TSetupSupportModules {
 public:
  // Raises what writing, loading or binding a module raises; what was loaded
  // before the failure is unloaded again.
  TSetupSupportModules(const std::string& supportFolder, const TSetupData& data);
  ~TSetupSupportModules();
  TSetupSupportModules(const TSetupSupportModules&) = delete;
  TSetupSupportModules& operator=(const TSetupSupportModules&) = delete;

 private:
  // Declared in load order, so they go in the reverse one.
  std::unique_ptr<TSupportModule> decompressorFile_;
  std::unique_ptr<TDecompressorModule> decompressor_;
  std::unique_ptr<TSupportModule> cryptFile_;
  std::unique_ptr<TDecryptionModule> crypt_;
};

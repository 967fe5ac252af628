// Support module files: written from their images in the setup data and
// loaded with LoadLibrary from the run's temporary folder.
#include <windows.h>

#include "setup/data/compress.h"
#include "setup/data/setup_data.h"
#include "setup/data/support_modules.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_text.h"

// The decompressor module is a 32-bit zlib that works on the engine's stream
// records: they must have its 56-byte layout.
#ifndef _WIN64
static_assert(sizeof(z_stream) == 56);
#endif

TSupportModule::TSupportModule(const std::string& path) : path_(path) {
  // A module that fails to load must not bring up the system's own error box.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  handle_ = LoadLibraryA(path.c_str());
  SetErrorMode(oldMode);
  if (!handle_) throw ESetupError("Failed to load DLL \"" + Utf16ToUtf8(AnsiToUtf16(path)) + "\"");
}

TSupportModule::~TSupportModule() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void* TSupportModule::Export(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

TExportLookup TSupportModule::Exports() const {
  return [this](const char* name) { return Export(name); };
}

std::unique_ptr<TSupportModule> WriteSupportModule(const std::string& path, const std::string& image) {
  {
    TFile file(RealSystemFiles(), path, FileCreateDisposition::CreateAlways, FileAccess::Write, FileSharing::None);
    file.WriteBuffer(image.data(), uint32_t(image.size()));
  }
  return std::make_unique<TSupportModule>(path);
}

TSetupSupportModules::TSetupSupportModules(const std::string& supportFolder, const TSetupData& data) {
  const std::string folder = AddPathSeparator(supportFolder);
  const int method = data.Header.CompressMethod;
  if (method == kCompressZlib || method == kCompressBzip2) {
    decompressorFile_ = WriteSupportModule(folder + kDecompressorModuleFileName, data.DecompressorModule);
    decompressor_ = std::make_unique<TDecompressorModule>(decompressorFile_->Exports(), method);
  }
  if (data.Header.Options.Has(TSetupHeaderOption::EncryptionUsed)) {
    cryptFile_ = WriteSupportModule(folder + kCryptModuleFileName, data.DecryptionModule);
    crypt_ = std::make_unique<TDecryptionModule>(cryptFile_->Exports());
  }
}

TSetupSupportModules::~TSetupSupportModules() = default;

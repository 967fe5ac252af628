// The install services over the engine's Windows parts. Each call hands on to
// the part that owns the behaviour; what is decided here is only which
// systems have file protection and how the debugger numbers entry kinds.
#include "setup/install/real_install_services_win32.h"

#include <windows.h>

#include "setup/foundation/pending_renames_win32.h"
#include "setup/foundation/permissions_win32.h"
#include "setup/foundation/regsvr_win32.h"
#include "setup/foundation/system_services_win32.h"
#include "setup/script/debug_client_win32.h"

namespace {

// Windows File Protection came with Windows 2000 (NT 5.0).
bool hasFileProtection() {
  const DWORD version = GetVersion();
  return (version & 0x80000000u) == 0 && LOBYTE(LOWORD(version)) >= 5;
}

TDebugEntryKind debugEntryKind(TInstallEntryKind kind) {
  switch (kind) {
    case TInstallEntryKind::Dir:
      return TDebugEntryKind::Dir;
    case TInstallEntryKind::File:
      return TDebugEntryKind::File;
    case TInstallEntryKind::Icon:
      return TDebugEntryKind::Icon;
    case TInstallEntryKind::Ini:
      return TDebugEntryKind::Ini;
    case TInstallEntryKind::Registry:
      return TDebugEntryKind::Registry;
    case TInstallEntryKind::InstallDelete:
      return TDebugEntryKind::InstallDelete;
    case TInstallEntryKind::UninstallDelete:
      return TDebugEntryKind::UninstallDelete;
    case TInstallEntryKind::Run:
      return TDebugEntryKind::Run;
    case TInstallEntryKind::UninstallRun:
      break;
  }
  return TDebugEntryKind::UninstallRun;
}

// The predefined roots as the registry functions take them: sign-extended in
// a 64-bit process.
HKEY rootKeyHandle(uint32_t rootKey) {
  return reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<int32_t>(rootKey)));
}

class TWin32InstallServices final : public TInstallServices {
 public:
  bool IsFileProtected(bool redirectionOff, const std::string& fileName) override {
    return hasFileProtection() && IsProtectedSystemFile(redirectionOff, fileName);
  }
  void RegisterServer(bool is64Bit, const std::string& fileName, bool quiet) override {
    RegisterComServer(is64Bit, false, fileName, quiet);
  }
  void RegisterTypeLibrary(bool is64Bit, const std::string& fileName) override {
    RegisterTypeLibraryFile(is64Bit, false, fileName);
  }
  bool GrantPermissionOnFile(bool redirectionOff, const std::string& fileName,
                             std::span<const TPermissionEntry> entries) override {
    return ::GrantPermissionOnFile(redirectionOff, fileName, entries);
  }
  bool GrantPermissionOnKey(TRegView view, uint32_t rootKey, const std::string& subkey,
                            std::span<const TPermissionEntry> entries) override {
    return ::GrantPermissionOnKey(view, rootKeyHandle(rootKey), subkey, entries);
  }
  TRestartRenameSystem RestartRenames() override { return RealRestartRenameSystem(); }
  void DebugNotifyEntry(TInstallEntryKind kind, int32_t index) override {
    ::DebugNotifyEntry(debugEntryKind(kind), index);
  }
  void DebugNotifyUninstaller(const std::string& uninstallerPath) override {
    DebugNotifyUninstallExe(uninstallerPath);
  }
};

}  // namespace

TInstallServices& RealInstallServices() {
  static TWin32InstallServices services;
  return services;
}

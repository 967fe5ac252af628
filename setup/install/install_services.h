// What the install step asks of the running system beyond the facets' plain
// calls: protected files, registration and permissions through the helper
// programs, the restart-time renames and the debugger. The program's entry
// hands in the real ones; tests hand in fakes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "setup/foundation/helper64.h"
#include "setup/foundation/pending_renames.h"
#include "setup/foundation/registry_view.h"

// Entry kinds told to a connected debugger before an entry is processed.
enum class TInstallEntryKind : int32_t {
  Dir = 0, File, Icon, Ini, Registry, InstallDelete, UninstallDelete, Run, UninstallRun
};

class TInstallServices {
 public:
  virtual ~TInstallServices() = default;
  // Whether Windows File Protection guards the file, seen in the 64-bit view
  // with redirectionOff; false where there is none.
  virtual bool IsFileProtected(bool redirectionOff, const std::string& fileName) = 0;
  // Both raise ESetupError with the registration helpers' texts.
  virtual void RegisterServer(bool is64Bit, const std::string& fileName, bool quiet) = 0;
  virtual void RegisterTypeLibrary(bool is64Bit, const std::string& fileName) = 0;
  // False on any failure, which the call has logged.
  virtual bool GrantPermissionOnFile(bool redirectionOff, const std::string& fileName,
                                     std::span<const TPermissionEntry> entries) = 0;
  virtual bool GrantPermissionOnKey(TRegView view, uint32_t rootKey, const std::string& subkey,
                                    std::span<const TPermissionEntry> entries) = 0;
  // Where this system keeps its restart-time renames.
  virtual TRestartRenameSystem RestartRenames() = 0;
  // A connected debugger is told which entry comes next; nothing without one.
  virtual void DebugNotifyEntry(TInstallEntryKind kind, int32_t index) = 0;
  // A connected debugger is told the uninstaller's path.
  virtual void DebugNotifyUninstaller(const std::string& uninstallerPath) = 0;
};

// Start-up values of the folder constants.
#include "setup/install/folder_values.h"

#include "setup/foundation/messages.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"

namespace {
constexpr char kCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr char kNTCurrentVersionKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";

// A value that cannot be read comes back empty, which is what the callers test before they fall
// back or raise.
std::string readLocalMachine(SystemLookups& lookups, TRegView view, const char* key, const char* name) {
  std::string value;
  if (!lookups.ReadRegistryString(view, kHKeyLocalMachine, key, name, value)) return {};
  return RemoveBackslashUnlessRoot(value, SystemLeadBytes());
}
}  // namespace

TFolderValues PrepareFolderValues(SystemLookups& lookups, bool isNT, bool isWin64) {
  TFolderValues v;
  v.WinDir = lookups.WindowsDir();
  v.SystemDir = lookups.SystemDir();
  v.SysWow64Dir = lookups.SysWow64Dir();

  if (isNT) v.SystemDrive = lookups.EnvironmentVariable("SystemDrive");
  // The drive is tried in three steps: the environment (NT only), the drive of the Windows folder,
  // then "C:". It must be settled here, before the Program Files fallback below is built on it.
  if (v.SystemDrive.empty()) v.SystemDrive = PathExtractDrive(v.WinDir, SystemLeadBytes());
  if (v.SystemDrive.empty()) v.SystemDrive = "C:";

  v.ProgramFiles32Dir = readLocalMachine(lookups, TRegView::View32, kCurrentVersionKey, "ProgramFilesDir");
  if (v.ProgramFiles32Dir.empty()) v.ProgramFiles32Dir = v.SystemDrive + "\\Program Files";
  v.CommonFiles32Dir = readLocalMachine(lookups, TRegView::View32, kCurrentVersionKey, "CommonFilesDir");
  // Built from the folder just settled, so a Program Files found on D: also puts the fallback on
  // D:.
  if (v.CommonFiles32Dir.empty()) v.CommonFiles32Dir = AddBackslash(v.ProgramFiles32Dir, SystemLeadBytes()) + "Common Files";

  if (isWin64) {
    v.ProgramFiles64Dir = readLocalMachine(lookups, TRegView::View64, kCurrentVersionKey, "ProgramFilesDir");
    // The 64-bit folders have no fallback, unlike the 32-bit ones: an empty value stops the
    // preparation.
    if (v.ProgramFiles64Dir.empty()) {
      RaiseMessage(Msg::ErrorInternal, {"Failed to get path of 64-bit Program Files directory"});
    }
    v.CommonFiles64Dir = readLocalMachine(lookups, TRegView::View64, kCurrentVersionKey, "CommonFilesDir");
    if (v.CommonFiles64Dir.empty()) {
      RaiseMessage(Msg::ErrorInternal, {"Failed to get path of 64-bit Common Files directory"});
    }
  }

  // With the system folder "C:\Windows\System32" on NT this gives "C:\Windows\System32\cmd.exe".
  v.CmdFilename =
      isNT ? AddBackslash(v.SystemDir, SystemLeadBytes()) + "cmd.exe" : AddBackslash(v.WinDir, SystemLeadBytes()) + "COMMAND.COM";

  const char* ownerKey = isNT ? kNTCurrentVersionKey : kCurrentVersionKey;
  // The results of both owner reads are ignored, so a missing owner or organization does not stop
  // the start-up.
  lookups.ReadRegistryString(TRegView::View32, kHKeyLocalMachine, ownerKey, "RegisteredOwner", v.RegisteredOwner);
  lookups.ReadRegistryString(TRegView::View32, kHKeyLocalMachine, ownerKey, "RegisteredOrganization",
                             v.RegisteredOrganization);
  return v;
}

// Expansion of the braced constants in the setup data's paths and texts:
// "{{" escapes, nesting, percent escapes inside prefixed forms, and the
// uninstaller's rules, from the run's values and the system's lookups.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "setup/data/setup_struct.h"
#include "setup/install/folder_values.h"
#include "setup/foundation/path_text.h"
#include "setup/install/script_calls.h"
#include "setup/install/shell_folders.h"
#include "setup/install/system_lookups.h"

// What the installer (or the uninstaller, from its log) knows about the run.
// An empty AppDir or GroupName means "not known yet" in the installer and
// "not recorded" in the uninstaller.
struct TConstantValues {
  bool IsUninstaller = false;
  bool IsNT = true;
  bool IsWin64 = false;
  bool Is64BitInstallMode = false;
  bool IsAdmin = false;  // an administrator on the NT family: all-users shell folders
  bool PersonalGroupAlways = false;
  TLeadBytes LeadBytes{};
  TFolderValues Folders;
  std::string AppDir;
  std::string GroupName;
  std::string UninstallGroupDir;  // the uninstaller's recorded {group}
  std::string SourceDir;
  std::string SetupProgramPath;
  std::string TempDir;
  std::string UserInfoName;
  std::string UserInfoOrg;
  std::string UninstallExe;
  std::string LanguageName;
  uint64_t MainWindowHandle = 0;  // 0: no window
  uint64_t WizardWindowHandle = 0;
  std::vector<TSetupCustomMessageEntry> CustomMessages;
  int32_t ActiveLanguage = 0;
  std::vector<std::string> InstallerOptions;  // from the first option argument on
  // Evaluation for the debugger client: constants with side effects refuse.
  bool SideEffectsForbidden = false;
};

// A name known only to one expansion ("olddata", "break").
struct TCustomConstant {
  std::string_view name;
  std::string_view value;
};

class TConstants {
 public:
  TConstants(TConstantValues values, SystemLookups& lookups, ScriptCalls* script = nullptr);

  // The driver fills in values as the run learns them (folder, group, ...).
  TConstantValues& Values() { return values_; }
  void SetScript(ScriptCalls* script) { script_ = script; }

  // Errors are ESetupError with the ErrorInternal message.
  std::string ExpandConst(std::string_view text);
  std::string ExpandConstEx(std::string_view text, std::span<const TCustomConstant> extra);

  // A shell folder as the folder constants give it (empty when none).
  std::string GetShellFolder(bool common, TShellFolderID id);

 private:
  std::string expand(std::string_view text, std::span<const TCustomConstant> extra, int depth);
  std::string expandIndividual(std::string_view body, std::span<const TCustomConstant> extra, int depth);
  std::string simpleConstant(std::string_view body, int depth, bool& found);
  std::string expandEnvironment(std::string_view body, std::span<const TCustomConstant> extra, int depth);
  std::string expandRegistry(std::string_view body, std::span<const TCustomConstant> extra, int depth);
  std::string expandIni(std::string_view body, std::span<const TCustomConstant> extra, int depth);
  std::string expandParam(std::string_view body, std::span<const TCustomConstant> extra, int depth);
  std::string expandCode(std::string_view body, std::span<const TCustomConstant> extra, int depth);
  std::string expandDrive(std::string_view body, std::span<const TCustomConstant> extra, int depth);
  std::string expandCustomMessage(std::string_view body, std::span<const TCustomConstant> extra, int depth);
  bool percentDecode(std::string& part) const;

  TConstantValues values_;
  SystemLookups& lookups_;
  ScriptCalls* script_;
  TShellFolders shellFolders_;
};

// Scanning helpers shared with the expression and the callers that quote
// constants. SkipPastConst: the index after the constant whose "{" is at
// start, or npos when it is not closed. ConstPos: the first ch outside
// constants, or npos.
size_t SkipPastConst(std::string_view text, size_t start, const TLeadBytes& leadBytes);
size_t ConstPos(char ch, std::string_view text, const TLeadBytes& leadBytes);

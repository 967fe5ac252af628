// The state one installation step works on: the setup's data, the user's
// choices, the system it reaches through facets and services, and what the
// step learns as it goes (the log, the progress, the registration queue, what
// to delete at the end and what a rollback brings back). The driver owns it
// and lends it to each part of the step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "setup/data/extract.h"
#include "setup/data/setup_data.h"
#include "setup/foundation/system_api.h"
#include "setup/install/constants.h"
#include "setup/install/entry_calls.h"
#include "setup/install/install_progress.h"
#include "setup/install/install_services.h"
#include "setup/install/install_ui.h"
#include "setup/install/rollback_memory.h"
#include "setup/uninstall/uninstall_log.h"

// What the wizard collected. Component and task names are those of the
// setup's entries.
struct TInstallChoices {
  int32_t SetupType = -1;  // index into the setup types; -1 when the setup has none
  std::vector<std::string> SelectedComponents;
  std::vector<std::string> DeselectedComponents;
  std::vector<std::string> SelectedTasks;
  std::vector<std::string> DeselectedTasks;
  bool NoShortcuts = false;  // "Don't create a Start Menu folder"
  bool UserInfoPageShown = false;
  bool Silent = false;
  bool DetachedMessages = false;  // "/DETACHEDMSG"
};

// A file whose registration waits until all entries are in place.
struct TRegistrationItem {
  std::string FileName;
  bool Is64Bit = false;
  bool TypeLibrary = false;
  bool NoRegError = false;
};

// Something the driver deletes at the end of setup (DeleteAfterInstall).
struct TDeleteAtEnd {
  std::string Path;
  bool Is64Bit = false;
};

// Where the uninstaller's files of this installation are, once chosen.
struct TUninstallerFiles {
  std::string Exe, Dat, Msg;  // full paths; empty until chosen
  bool AppendToLog = false;   // the ".dat" holds this application's earlier log
  bool CreatedExe = false, CreatedDat = false, CreatedMsg = false;
  // The program, when it was in use: written under this name and put in
  // place once the log is saved.
  std::string WaitingExe;
  bool Written = false;  // the file entry for the uninstaller has been installed
};

struct TInstallContext {
  TInstallContext(const TSetupData& data, TConstants& constants, const SystemApi& system,
                  TInstallServices& services, TInstallUi& ui)
      : data(data), constants(constants), system(system), services(services), ui(ui), progress(ui) {}

  const TSetupData& data;
  TConstants& constants;  // IsAdmin, IsWin64, Is64BitInstallMode, AppDir, ... in constants.Values()
  const SystemApi& system;
  TInstallServices& services;
  TInstallUi& ui;
  TInstallChoices choices;
  // Entry conditions: selected components and tasks, the language, the
  // script; filled by the driver from the choices.
  TConditionContext conditions;
  ScriptCalls* script = nullptr;  // null: the setup has no script
  // The script's CurrentFileName: the DestName of the file entry under way.
  std::string currentFileName;
  std::string setupProgramPath;   // the running engine, copied for the uninstaller
  // The run's extractor, made at first use (FileExtractor()).
  std::function<TFileExtractor&()> extractor;
  // The active language's messages block, appended to the uninstaller and
  // written as the ".msg" file; and its options record.
  std::vector<uint8_t> messagesBlock;
  std::vector<uint8_t> languageOptions;

  // What the step learns.
  TUninstallLog* log = nullptr;  // the log under construction, from the step's start
  TInstallProgress progress;
  bool needsRestart = false;
  bool shortcutCreated = false;
  std::vector<TRegistrationItem> registrationQueue;
  std::vector<TDeleteAtEnd> deleteFilesAtEnd;  // lives until the driver's clean-up
  std::vector<TDeleteAtEnd> deleteDirsAtEnd;   // removed at the end when empty
  TUninstallerFiles uninstaller;
  TRollbackMemory rollback;

  TConstantValues& values() { return constants.Values(); }
  // Expands constants; errors raise as ExpandConst's do.
  std::string expand(const std::string& text) { return constants.ExpandConst(text); }
};

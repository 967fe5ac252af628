// The installation step. The log is built in memory while the entries are
// installed and saved only at the very end: until then every change is
// either in the log, which the rollback runs backwards, or in the rollback
// memory, which brings back what the log cannot (what existed before).
#include "setup/install/install_step.h"

#include <exception>
#include <memory>
#include <new>
#include <string>

#include "setup/foundation/errors.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/messages.h"
#include "setup/install/install_context.h"
#include "setup/install/install_deletions.h"
#include "setup/install/install_dirs.h"
#include "setup/install/install_files.h"
#include "setup/install/install_ini.h"
#include "setup/install/install_registration.h"
#include "setup/install/install_registry.h"
#include "setup/install/install_shortcuts.h"
#include "setup/install/name_list.h"
#include "setup/install/run_entries.h"
#include "setup/install/setup_uninstall_log.h"
#include "setup/install/uninstall_registration.h"
#include "setup/install/uninstaller_files.h"
#include "setup/uninstall/undo.h"

namespace {

constexpr size_t kMaxAppIdLength = 127;  // what the log's header holds
constexpr uint32_t kRollbackStatusMilliseconds = 1500;

std::string LocalTimeBytes(const TInstallContext& context) {
  const auto bytes = SystemTimeBytes(context.system.clock.LocalSystemTime());
  return std::string(bytes.begin(), bytes.end());
}

// The status line, then the window's turn: a cancel made meanwhile is
// honoured here, between parts.
void NextPart(TInstallContext& context, int statusMessage) {
  context.ui.SetStatus(ActiveMessages().Text(statusMessage));
  context.ui.ProcessMessages();
}

void ClearStatus(TInstallContext& context) {
  context.ui.SetStatus(u"");
  context.ui.ProcessMessages();
}

std::unique_ptr<TSetupUninstallLog> CreateLog(TInstallContext& context) {
  const std::string appId = context.expand(context.data.Header.AppId);
  if (appId.empty()) RaiseMessage(Msg::ErrorInternal, {"Failed to get a non empty installation \"AppId\""});
  if (appId.size() > kMaxAppIdLength) RaiseMessage(Msg::ErrorInternal, {"\"AppId\" cannot exceed 127 characters"});
  const TConstantValues& values = context.values();
  const TSetupHeaderOptions& options = context.data.Header.Options;
  TSetupUninstallLogIdentity identity;
  identity.AppId = appId;
  identity.AppName = context.expand(context.data.Header.AppName);
  identity.InstallMode64Bit = values.Is64BitInstallMode;
  identity.UserIsAdmin = values.IsAdmin;
  identity.On64BitWindows = values.IsWin64;
  identity.UninstallRestart = options.Has(TSetupHeaderOption::UninstallRestart);
  identity.EnvironmentChanged = options.Has(TSetupHeaderOption::EnvironmentChanged);
  return std::make_unique<TSetupUninstallLog>(context.ui, identity);
}

void AppendStartRecords(TInstallContext& context) {
  TUninstallLog& log = *context.log;
  const TConstantValues& values = context.values();
  const bool createAppFolder = context.data.Header.Options.Has(TSetupHeaderOption::CreateAppFolder);
  log.AppendRecord(utInstallStarted,
                   {context.system.processes.ComputerName(), context.system.processes.UserName(),
                    createAppFolder ? values.AppDir : std::string(), LocalTimeBytes(context)},
                   0);
  std::string group;
  try {
    group = context.expand("{group}");
  } catch (const ESetupError&) {
    // No group folder (no Start menu folder chosen): the record keeps none.
  }
  log.AppendRecord(utCompiledCode,
                   {context.data.Header.CompiledCodeText,
                    std::string(values.LeadBytes.begin(), values.LeadBytes.end()),
                    createAppFolder ? context.expand("{app}") : std::string(), group, values.GroupName,
                    context.expand("{language}")},
                   kCompiledCodeVersion);
}

bool RestartAskedByChoices(const TInstallContext& context) {
  for (const TSetupComponentEntry& component : context.data.Components) {
    if (component.Options.Has(TSetupComponentOption::Restart) &&
        NameListContains(context.choices.SelectedComponents, component.Name))
      return true;
  }
  for (const TSetupTaskEntry& task : context.data.Tasks) {
    if (task.Options.Has(TSetupTaskOption::Restart) && NameListContains(context.choices.SelectedTasks, task.Name))
      return true;
  }
  return false;
}

void AskScriptForRestart(TInstallContext& context) {
  if (context.script == nullptr || !context.script->FunctionExists("NeedRestart")) return;
  if (context.needsRestart) {
    LogLine("Not calling NeedRestart because a restart has already been deemed necessary.");
    return;
  }
  try {
    if (context.script->RunBooleanFunction("NeedRestart", {}, false, false)) {
      context.needsRestart = true;
      LogLine("Will restart because NeedRestart returned True.");
    }
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& error) {
    LogLine("NeedRestart raised an exception.");
    context.ui.ShowError(error);
  }
}

void Install(TInstallContext& context, std::unique_ptr<TSetupUninstallLog>& log) {
  const TSetupData& data = context.data;
  const TSetupHeaderOptions& options = data.Header.Options;

  LogLine("Starting the installation process.");
  context.system.processes.SetCurrentFolder(context.system.files.SystemFolder());
  SetInstallProgressMaximum(context);

  log = CreateLog(context);
  context.log = log.get();
  AppendStartRecords(context);
  if (RestartAskedByChoices(context)) context.needsRestart = true;

  RunInstallDeleteEntries(context);
  const std::string mutexes = context.expand(data.Header.AppMutex);
  if (!mutexes.empty()) context.log->AppendRecord(utAppMutexCheck, {mutexes}, 0);
  if (options.Has(TSetupHeaderOption::AssociationsChanged)) context.log->AppendRecord(utAssocChanged, {""}, 0);
  AppendUninstallDeleteEntries(context);

  NextPart(context, Msg::StatusCreateDirs);
  CreateDirEntries(context);
  const bool uninstallable = options.Has(TSetupHeaderOption::Uninstallable);
  if (uninstallable) {
    NextPart(context, Msg::StatusSavingUninstall);
    ChooseUninstallerFiles(context);
  }
  NextPart(context, Msg::StatusExtractFiles);
  InstallFileEntries(context);
  if (!data.Shortcuts.empty()) {
    NextPart(context, Msg::StatusCreateShortcuts);
    CreateShortcutEntries(context);
  }
  if (!data.IniEntries.empty()) {
    NextPart(context, Msg::StatusCreateIniEntries);
    WriteIniEntries(context);
  }
  if (!data.RegistryEntries.empty()) {
    NextPart(context, Msg::StatusCreateRegistryEntries);
    WriteRegistryEntries(context);
  }
  ClearStatus(context);
  AskScriptForRestart(context);
  if (!context.registrationQueue.empty()) {
    NextPart(context, Msg::StatusRegisterFiles);
    ProcessRegistrationQueue(context);
  }
  if (uninstallable) {
    NextPart(context, Msg::StatusSavingUninstall);
    PutWaitingUninstallerInPlace(context);
    if (context.choices.DetachedMessages) WriteUninstallerMessagesFile(context);
    if (options.Has(TSetupHeaderOption::UninstallRegKey)) RegisterUninstallInfo(context);
    AppendUninstallRunEntries(context);
    context.log->AppendRecord(utInstallEnded, {LocalTimeBytes(context)}, 0);
    SaveUninstallLog(context);
    context.services.DebugNotifyUninstaller(context.uninstaller.Exe);
  }
}

// The name the log gives the kind of failure.
const char* ExceptionClassName(const std::exception& error) {
  if (dynamic_cast<const EFileError*>(&error) != nullptr) return "EFileError";
  if (dynamic_cast<const ESetupError*>(&error) != nullptr) return "ESetupError";
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "EOutOfMemory";
  return "Exception";
}

void ReportFailure(TInstallContext& context, std::exception_ptr failure, TInstallStepResult& result) {
  try {
    std::rethrow_exception(failure);
  } catch (const EAbort&) {
    LogLine("User canceled the installation process.");
    result.ExitCode = kExitCodeInstallCancelled;
  } catch (const std::exception& error) {
    LogLineFmt("Fatal exception during installation process (%s):\r\n%s", ExceptionClassName(error), error.what());
    result.ExitCode = kExitCodeInstallFailed;
    context.ui.ShowError(error);
    LoggedMessageBox(ActiveMessages().Text(Msg::SetupAborted), ActiveMessages().Text(Msg::ErrorTitle),
                     MsgBox::kOk | MsgBox::kIconError, MsgBox::kIdOk, true);
  } catch (...) {
    LogLine("Fatal exception during installation process (Exception):\r\nUnknown exception");
    result.ExitCode = kExitCodeInstallFailed;
  }
}

// Runs without the window's turn: a second cancel must not stop it halfway.
void RollBack(TInstallContext& context, TUndoServices& rollbackServices) {
  LogLine("Rolling back changes.");
  context.ui.SetStatus(ActiveMessages().Text(Msg::StatusRollback));
  context.ui.SetFileName("");
  context.ui.SetProgress(0, context.progress.BarMaximum());
  DeleteCreatedUninstallerFiles(context);
  if (context.log != nullptr) {
    try {
      const TRollbackMemory& memory = context.rollback;
      RollBackUninstallRecords(*context.log, context.system, rollbackServices,
                               [&memory](const TUninstallRecord& record) { return memory.SkippedInRollback(record); });
    } catch (const std::exception& error) {
      LogLineFmt("Rolling back failed:\r\n%s", error.what());
    }
  }
  context.rollback.Restore();
  if (context.ui.WizardVisible()) context.ui.Wait(kRollbackStatusMilliseconds);
}

}  // namespace

TInstallStepResult RunInstallStep(TInstallContext& context, TUndoServices& rollbackServices) {
  TInstallStepResult result;
  std::unique_ptr<TSetupUninstallLog> log;
  try {
    Install(context, log);
  } catch (...) {
    ReportFailure(context, std::current_exception(), result);
    RollBack(context, rollbackServices);
    context.log = nullptr;
    context.registrationQueue.clear();
    return result;
  }
  // The log is saved: from here on the installation stands.
  context.ui.SetStatus(u"");
  context.rollback.Commit();
  context.log = nullptr;
  log.reset();
  context.registrationQueue.clear();
  LogLine("Installation process succeeded.");
  result.Succeeded = true;
  return result;
}

// Run entries: the uninstall ones become utRunProgram records, the others run
// once the files are in place. The stored wait modes and show commands are
// mapped by name, never cast: the record's flags, the setup's enumeration and
// the processes facet's modes number them differently.
#include "setup/install/run_entries.h"

#include <exception>
#include <string>

#include "setup/foundation/errors.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/message_names.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/pending_renames.h"
#include "setup/foundation/system_text.h"
#include "setup/install/entry_calls.h"
#include "setup/install/install_context.h"
#include "setup/uninstall/uninstall_records.h"

namespace {

int32_t uninstallRunFlags(const TSetupRunEntry& entry, bool is64BitInstallMode) {
  int32_t flags = 0;
  switch (entry.Wait) {
    case TSetupRunWait::UntilTerminated:
      break;
    case TSetupRunWait::NoWait:
      flags |= RunFlag::NoWait;
      break;
    case TSetupRunWait::UntilIdle:
      flags |= RunFlag::WaitUntilIdle;
      break;
  }
  if (entry.Options.Has(TSetupRunOption::ShellExec)) {
    // The uninstaller honours the wait mode of a ShellExec entry only when
    // told so; entries of this engine always mean it.
    flags |= RunFlag::ShellExec | RunFlag::ShellExecRespectWait;
  } else if (is64BitInstallMode) {
    flags |= RunFlag::NoRedirection;
  }
  if (entry.Options.Has(TSetupRunOption::SkipIfMissing)) flags |= RunFlag::SkipIfMissing;
  switch (entry.ShowCmd) {
    case kShowHide:
      flags |= RunFlag::ShowHidden;
      break;
    case kShowMaximized:
      flags |= RunFlag::ShowMaximized;
      break;
    case kShowMinNoActive:
      flags |= RunFlag::ShowMinNoActivate;
      break;
    default:
      break;
  }
  return flags;
}

TWaitMode waitModeOf(TSetupRunWait wait) {
  switch (wait) {
    case TSetupRunWait::NoWait:
      return TWaitMode::NoWait;
    case TSetupRunWait::UntilIdle:
      return TWaitMode::UntilIdle;
    case TSetupRunWait::UntilTerminated:
      break;
  }
  return TWaitMode::UntilTerminated;
}

[[noreturn]] void raiseNotStarted(const std::string& fileName, const char* function, uint32_t code) {
  const std::u16string text = ActiveMessages().FormatMessageText(Msg::ErrorExecutingProgram, {fileName}) +
                              u"\r\n\r\n" + FunctionFailedMessage(function, code);
  throw ESetupError(Utf16ToUtf8(text));
}

void runEntry(TInstallContext& context, const TSetupRunEntry& entry) {
  const bool shellExec = entry.Options.Has(TSetupRunOption::ShellExec);
  LogLine("-- Run entry --");
  LogLine(shellExec ? "Type: ShellExec" : "Type: Exec");
  const std::string fileName = context.expand(entry.Filename);
  LogLine("Filename: " + fileName);
  const std::string parameters = context.expand(entry.Parameters);
  if (!parameters.empty()) LogLine("Parameters: " + parameters);

  SystemFiles& files = context.system.files;
  const bool skipIfMissing = entry.Options.Has(TSetupRunOption::SkipIfMissing);
  TProcessStart start;
  start.file = fileName;
  start.parameters = parameters;
  start.showCommand = entry.ShowCmd;
  start.wait = waitModeOf(entry.Wait);
  uint32_t exitCode = 0;
  if (shellExec) {
    if (skipIfMissing && files.GetAttributes(false, fileName) == kInvalidFileAttributes) {
      LogLine("File/directory doesn't exist. Skipping.");
      return;
    }
    start.workingDir = context.expand(entry.WorkingDir);
    if (!context.system.processes.ShellExecuteOpen(start, exitCode)) {
      raiseNotStarted(fileName, "ShellExecuteEx", context.system.processes.LastError());
    }
    return;
  }
  const bool redirectionOff = context.values().Is64BitInstallMode;
  if (skipIfMissing) {
    const uint32_t attributes = files.GetAttributes(redirectionOff, fileName);
    if (attributes == kInvalidFileAttributes || (attributes & kFileAttributeDirectory) != 0) {
      LogLine("File doesn't exist. Skipping.");
      return;
    }
  }
  start.workingDir = context.expand(entry.WorkingDir);
  if (!context.system.processes.CreateProcessRun(redirectionOff, start, exitCode)) {
    raiseNotStarted(fileName, "CreateProcess", context.system.processes.LastError());
  }
  if (start.wait == TWaitMode::UntilTerminated) LogLineFmt("Process exit code: %u", exitCode);
}

}  // namespace

void AppendUninstallRunEntries(TInstallContext& context) {
  const std::vector<TSetupRunEntry>& entries = context.data.UninstallRunEntries;
  for (size_t i = entries.size(); i-- > 0;) {
    const TSetupRunEntry& entry = entries[i];
    if (!ShouldProcessEntry(entry, context.conditions)) continue;
    context.services.DebugNotifyEntry(TInstallEntryKind::UninstallRun, static_cast<int32_t>(i));
    RunEntryInstallCall(entry.BeforeInstall, context.conditions);
    const int32_t flags = uninstallRunFlags(entry, context.values().Is64BitInstallMode);
    context.log->AppendRecord(utRunProgram,
                              {context.expand(entry.Filename), context.expand(entry.Parameters),
                               context.expand(entry.WorkingDir), context.expand(entry.RunOnceId)},
                              flags);
    RunEntryInstallCall(entry.AfterInstall, context.conditions);
  }
}

void RunEntriesAfterInstall(TInstallContext& context) {
  const std::vector<TSetupRunEntry>& entries = context.data.RunEntries;
  if (entries.empty()) return;
  // Programs that leave files to be replaced at the next restart ask for the
  // restart this way: the pending renames before and after are compared.
  const bool watchRenames = context.data.Header.Options.Has(TSetupHeaderOption::RestartIfRunNeeds) &&
                            !context.needsRestart;
  TMD5Digest renamesBefore{};
  if (watchRenames) renamesBefore = PendingRenamesDigest(context.services.RestartRenames());
  TInstallUi& ui = context.ui;
  ui.SetTaskWindowsEnabled(false);
  bool wizardHidden = false;
  const auto finish = [&] {
    if (wizardHidden) ui.SetWizardHidden(false);
    ui.SetTaskWindowsEnabled(true);
    if (watchRenames && PendingRenamesDigest(context.services.RestartRenames()) != renamesBefore) {
      context.needsRestart = true;
    }
  };
  try {
    for (size_t i = 0; i < entries.size(); ++i) {
      const TSetupRunEntry& entry = entries[i];
      if (entry.Options.Has(TSetupRunOption::PostInstall)) continue;
      if (!ShouldProcessRunEntry(entry, context.conditions, context.choices.Silent)) continue;
      std::u16string status = ActiveMessages().Text(Msg::StatusRunProgram);
      if (!entry.StatusMsg.empty()) {
        try {
          status = AnsiToUtf16(context.expand(entry.StatusMsg));
        } catch (const EAbort&) {
          throw;
        } catch (const std::exception& e) {
          ui.ShowError(e);
        }
      }
      ui.SetStatus(status);
      const bool hide = entry.Options.Has(TSetupRunOption::HideWizard);
      if (hide && !wizardHidden && ui.WizardVisible()) {
        ui.SetWizardHidden(true);
        wizardHidden = true;
      } else if (!hide && wizardHidden) {
        ui.SetWizardHidden(false);
        wizardHidden = false;
      }
      context.services.DebugNotifyEntry(TInstallEntryKind::Run, static_cast<int32_t>(i));
      RunEntryInstallCall(entry.BeforeInstall, context.conditions);
      RunOneRunEntry(context, entry);
      RunEntryInstallCall(entry.AfterInstall, context.conditions);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  ui.BringToFront();
}

void RunOneRunEntry(TInstallContext& context, const TSetupRunEntry& entry) {
  try {
    runEntry(context, entry);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    context.ui.ShowError(e);
  }
}

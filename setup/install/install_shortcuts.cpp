// The shortcut entries: a ".lnk" through the shell's link object (which may
// write a ".pif" for an MS-DOS program instead), or a folder shortcut, a
// folder holding the link as "target.lnk" and a Desktop.ini that makes the
// shell show the folder as its target.
#include "setup/install/install_shortcuts.h"

#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"
#include "setup/foundation/temp_files.h"
#include "setup/install/install_context.h"
#include "setup/install/install_entry_run.h"
#include "setup/install/install_folders.h"

namespace {

constexpr char kAppPathsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
// The shell's folder-shortcut class, which Desktop.ini names.
constexpr char kFolderShortcutClass[] = "{0AFACED1-E828-11D1-9187-B532F1E9575D}";
// A PIF's first flags byte and its "close on exit" bit.
constexpr int64_t kPifFlagsOffset = 0x63;
constexpr uint8_t kPifCloseOnExit = 0x10;

std::string appPathsTarget(TInstallContext& context, const std::string& target) {
  SystemRegistry& registry = context.system.registry;
  const TRegView view = context.values().Is64BitInstallMode ? TRegView::View64 : TRegView::View32;
  RegKey key = 0;
  if (registry.OpenKey(view, kHKeyLocalMachine, std::string(kAppPathsKey) + "\\" + target, kKeyQueryValue, key) !=
      kRegSuccess) {
    return target;
  }
  TRegKeyCloser closer(registry, key);
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (registry.QueryValue(key, "", type, data) != kRegSuccess || (type != kRegSz && type != kRegExpandSz)) {
    return target;
  }
  return RegStringOf(data);
}

// Errors are ignored: the PIF works as it is.
void applyCloseOnExit(SystemFiles& files, const std::string& pifFile, TSetupCloseOnExit closeOnExit) {
  if (closeOnExit == TSetupCloseOnExit::Default) return;
  SystemFileHandle file = 0;
  if (!files.Open(false, pifFile, FileCreateDisposition::OpenExisting, FileAccess::ReadWrite, FileSharing::None, file)) {
    return;
  }
  uint64_t position = 0;
  uint8_t flags = 0;
  uint32_t done = 0;
  if (files.Seek(file, kPifFlagsOffset, FileSeekOrigin::Begin, position) && files.Read(file, &flags, 1, done) &&
      done == 1) {
    flags = closeOnExit == TSetupCloseOnExit::Yes ? uint8_t(flags | kPifCloseOnExit) : uint8_t(flags & ~kPifCloseOnExit);
    if (files.Seek(file, kPifFlagsOffset, FileSeekOrigin::Begin, position)) files.Write(file, &flags, 1, done);
  }
  files.Close(file);
}

// An existing shortcut of the name makes way; it waits under a temporary
// name beside it until the step ends: a rollback puts it back, the commit
// deletes it. One that cannot be moved aside stops the entry: deleting it
// would lose it for good, and writing over it would too.
void setAside(TInstallContext& context, const std::string& file) {
  SystemFiles& files = context.system.files;
  if (files.GetAttributes(false, file) == kInvalidFileAttributes &&
      (files.LastError() == kErrorFileNotFound || files.LastError() == kErrorPathNotFound)) {
    return;
  }
  const std::string kept = MakeRandomTempNameBeside(files, false, file, ".tmp");
  if (!files.Move(false, file, kept)) {
    const uint32_t code = files.LastError();
    if (code == kErrorFileNotFound || code == kErrorPathNotFound) return;
    RaiseFunctionFailed("MoveFile", code);
  }
  context.rollback.AddRestore([&files, file, kept] {
    files.Delete(false, file);
    files.Move(false, kept, file);
  });
  context.rollback.AddCommit([&files, kept] { files.Delete(false, kept); });
}

[[noreturn]] void raiseShortcutFailure(uint32_t code) {
  // The shell's link object fails with HRESULTs, the file calls with codes.
  const ErrorCodeForm form = (code & 0x80000000u) != 0 ? ErrorCodeForm::Hresult : ErrorCodeForm::Decimal;
  RaiseFunctionFailed("IPersistFile::Save", code, form);
}

[[noreturn]] void raiseCreatingDirFailure(const std::string& dir, uint32_t code) {
  const Messages& messages = ActiveMessages();
  const std::u16string args[] = {messages.FormatMessageText(Msg::ErrorCreatingDir, {dir}),
                                 AnsiToUtf16(std::to_string(code)), AnsiToUtf16(SystemErrorText(code))};
  throw ESetupError(Utf16ToUtf8(FormatMessageString(messages.Text(Msg::LastErrorMessage), args)));
}

void createShortcut(TInstallContext& context, const TSetupShortcutEntry& entry) {
  SystemFiles& files = context.system.files;
  SystemShell& shell = context.system.shell;
  const TLeadBytes& leadBytes = context.values().LeadBytes;
  LogLine("-- Icon entry --");
  std::string target = context.expand(entry.Filename);
  if (entry.Options.Has(TSetupShortcutOption::UseAppPaths)) target = appPathsTarget(context, target);
  if (entry.Options.Has(TSetupShortcutOption::CreateOnlyIfFileExists) &&
      files.GetAttributes(context.values().Is64BitInstallMode, target) == kInvalidFileAttributes) {
    return;
  }
  const std::string name = context.expand(entry.IconName);
  const std::string linkFile = name + ".lnk";
  LogLineFmt("Filename: %s", linkFile.c_str());

  const bool neverUninstall = entry.Options.Has(TSetupShortcutOption::UninsNeverUninstall);
  uint32_t folderOptions = InstallFolderOption::NotifyShell;
  if (neverUninstall) {
    folderOptions |= InstallFolderOption::NeverUninstall;
  } else if (StartsWithTextAscii(entry.IconName, "{group}\\")) {
    folderOptions |= InstallFolderOption::UninstallIfExisted;
  }
  const std::string folder = PathExtractDir(linkFile, leadBytes);
  CreateInstallFolder(context, folder, false, folderOptions);

  const std::string pifFile = PathChangeExt(linkFile, ".pif", leadBytes);
  setAside(context, linkFile);
  setAside(context, pifFile);

  const TShortcutSpec spec{target,
                           context.expand(entry.Parameters),
                           context.expand(entry.WorkingDir),
                           context.expand(entry.Comment),
                           context.expand(entry.IconFilename),
                           entry.IconIndex,
                           entry.ShowCmd,
                           entry.HotKey};
  const bool folderShortcut = entry.Options.Has(TSetupShortcutOption::FolderShortcut);
  std::string created;
  if (folderShortcut) {
    // The folder goes as the records say: its two files, then itself once
    // it is empty; it is never emptied of what else someone put there. Each
    // part is recorded as soon as it is made, so that one that fails to
    // follow leaves nothing unrecorded behind; a whole shortcut has the
    // records in the same order.
    const std::string targetLink = AddBackslash(name, leadBytes) + "target.lnk";
    const std::string desktopIni = AddBackslash(name, leadBytes) + "Desktop.ini";
    TUninstallLog& log = *context.log;
    if (!files.CreateFolder(false, name) && files.GetAttributes(false, name) == kInvalidFileAttributes) {
      raiseCreatingDirFailure(name, files.LastError());
    }
    if (!neverUninstall) {
      log.AppendRecord(utDeleteTree, {name}, DeleteTreeFlag::IsFolder | DeleteTreeFlag::NotifyShell);
    }
    if (!shell.CreateShortcut(targetLink, spec)) raiseShortcutFailure(shell.LastError());
    if (!neverUninstall) log.AppendRecord(utDeleteInstalledFile, {targetLink, "", "", ""}, 0);
    SystemIni& ini = context.system.ini;
    const bool written = ini.WriteString(desktopIni, ".ShellClassInfo", "CLSID2", kFolderShortcutClass);
    // Desktop.ini is hidden and system, and may be made read-only by the
    // shell when the user customises the folder.
    if (written && !neverUninstall) {
      log.AppendRecord(utDeleteInstalledFile, {desktopIni, "", "", ""},
                       InstalledFileFlag::NotifyShell | InstalledFileFlag::RemoveReadOnly);
    }
    if (!written || !ini.WriteString(desktopIni, ".ShellClassInfo", "Flags", "2")) {
      RaiseFunctionFailed("WritePrivateProfileString", ini.LastError());
    }
    // As the shell makes a folder special: Desktop.ini hidden and system,
    // the folder a system folder, which is what makes the shell read it.
    files.SetAttributes(false, desktopIni, kFileAttributeHidden | kFileAttributeSystem);
    files.SetAttributes(false, name, kFileAttributeDirectory | kFileAttributeSystem);
    created = name;
    shell.NotifyFolderCreated(name);
  } else {
    if (!shell.CreateShortcut(linkFile, spec)) raiseShortcutFailure(shell.LastError());
    created = linkFile;
    // For an MS-DOS program the shell writes a PIF instead of the link.
    if (files.GetAttributes(false, linkFile) == kInvalidFileAttributes &&
        files.GetAttributes(false, pifFile) != kInvalidFileAttributes) {
      created = pifFile;
      applyCloseOnExit(files, pifFile, entry.CloseOnExit);
    }
    if (!neverUninstall) {
      TUninstallLog& log = *context.log;
      log.AppendRecord(utDeleteInstalledFile, {linkFile, "", "", ""}, InstalledFileFlag::NotifyShell);
      log.AppendRecord(utDeleteInstalledFile, {pifFile, "", "", ""}, InstalledFileFlag::NotifyShell);
    }
    shell.NotifyFileCreated(created);
  }
  context.shortcutCreated = true;
  shell.NotifyFolderChanged(PathExtractDir(created, leadBytes));
}

}  // namespace

void CreateShortcutEntries(TInstallContext& context) {
  const std::vector<TSetupShortcutEntry>& entries = context.data.Shortcuts;
  for (size_t i = 0; i < entries.size(); ++i) {
    const TSetupShortcutEntry& entry = entries[i];
    if (ShouldProcessIconEntry(entry, context.conditions, context.choices.NoShortcuts)) {
      RunInstallEntry(context, TInstallEntryKind::Icon, context.data.StoredIndices.Shortcuts, i, entry, [&] {
        try {
          createShortcut(context, entry);
        } catch (const EAbort&) {
          throw;
        } catch (const std::exception& e) {
          context.ui.ShowError(e);
        }
      });
    }
    // Every entry counts towards the total, made or not.
    context.progress.Add(1000);
  }
}

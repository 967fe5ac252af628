#include "setup/install/install_folders.h"

#include "setup/foundation/errors.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/message_names.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/system_text.h"
#include "setup/install/install_context.h"
#include "setup/uninstall/uninstall_records.h"

namespace {

[[noreturn]] void raiseCreatingDir(const std::string& dir, uint32_t code) {
  const Messages& messages = ActiveMessages();
  const std::u16string args[] = {messages.FormatMessageText(Msg::ErrorCreatingDir, {dir}),
                                 AnsiToUtf16(std::to_string(code)), AnsiToUtf16(SystemErrorText(code))};
  throw ESetupError(Utf16ToUtf8(FormatMessageString(messages.Text(Msg::LastErrorMessage), args)));
}

bool isFolder(SystemFiles& files, bool redirectionOff, const std::string& dir) {
  const uint32_t attributes = files.GetAttributes(redirectionOff, dir);
  return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) != 0;
}

}  // namespace

void CreateInstallFolder(TInstallContext& context, const std::string& path, bool is64Bit, uint32_t options) {
  SystemFiles& files = context.system.files;
  const TLeadBytes& leadBytes = context.values().LeadBytes;
  const std::string dir = RemoveBackslashUnlessRoot(files.ExpandName(path), leadBytes);
  // A drive or share root is the disk's, never made or removed.
  if (PathDrivePartLength(dir, leadBytes, true) >= dir.size()) return;

  bool existed = true;
  if (!isFolder(files, is64Bit, dir)) {
    existed = false;
    // Only this folder was asked for even if it existed; its parents keep
    // their own history.
    CreateInstallFolder(context, PathExtractDir(dir, leadBytes), is64Bit,
                        options & ~InstallFolderOption::UninstallIfExisted);
    LogLineFmt("Creating directory: %s", dir.c_str());
    if (!files.CreateFolder(is64Bit, dir)) {
      const uint32_t code = files.LastError();
      // Another program (or a parent's creation racing us) made it meanwhile.
      if (code != kErrorAlreadyExists || !isFolder(files, is64Bit, dir)) raiseCreatingDir(dir, code);
      existed = true;
    } else if ((options & InstallFolderOption::NotifyShell) != 0) {
      context.system.shell.NotifyFolderCreated(dir);
      context.system.shell.NotifyFolderChanged(PathExtractDir(dir, leadBytes));
    }
  }
  if (existed && (options & InstallFolderOption::UninstallIfExisted) == 0) return;

  if ((options & InstallFolderOption::DeleteAfterInstall) != 0) {
    context.deleteDirsAtEnd.push_back({dir, is64Bit});
  } else if ((options & InstallFolderOption::NeverUninstall) == 0) {
    int32_t flags = DeleteTreeFlag::IsFolder;
    if (is64Bit) flags |= DeleteTreeFlag::NoRedirection;
    if ((options & InstallFolderOption::NotifyShell) != 0) flags |= DeleteTreeFlag::NotifyShell;
    context.log->AppendRecord(utDeleteTree, {dir}, flags);
    // Asked to go with the application even though it was there before: the
    // uninstaller removes it, a rollback leaves it as it was.
    if (existed) context.rollback.SkipInRollback(context.log->Records().back());
  }
}

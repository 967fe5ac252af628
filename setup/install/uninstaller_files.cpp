// The uninstaller's numbered files.
#include "setup/install/uninstaller_files.h"

#include <exception>

#include "setup/foundation/errors.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/system_text.h"
#include "setup/foundation/temp_files.h"
#include "setup/install/install_context.h"
#include "setup/install/install_folders.h"

namespace {

constexpr int kUninstallerNumbers = 1000;

// The uninstaller's files are in the 32-bit file-system view: the program
// is a 32-bit one, whatever the installation's bitness.
constexpr bool kRedirectionOff = false;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string NumberedName(const std::string& folder, int number, const char* extension) {
  char name[16];
  std::snprintf(name, sizeof name, "unins%.3d%s", number, extension);
  return folder + name;
}

bool IsFile(SystemFiles& files, const std::string& path) {
  const uint32_t attributes = files.GetAttributes(kRedirectionOff, path);
  return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) == 0;
}

// The error box of the waiting uninstaller: Retry gives true, Cancel aborts.
bool AskRetry(const std::string& program, int operationMessage, const char* function, uint32_t code) {
  const std::u16string text = AnsiToUtf16(program) + u"\r\n\r\n" + ActiveMessages().Text(operationMessage) +
                              u"\r\n\r\n" + FunctionFailedMessage(function, code);
  const int answer = LoggedMessageBox(text, ActiveMessages().Text(Msg::ErrorTitle),
                                      MsgBox::kRetryCancel | MsgBox::kIconError, MsgBox::kIdCancel, true);
  if (answer == MsgBox::kIdRetry) return true;
  if (answer != MsgBox::kIdCancel) LogLine("LoggedMsgBox returned an unexpected value. Assuming Cancel.");
  throw EAbort();
}

void DeleteLogged(SystemFiles& files, const std::string& path) {
  if (path.empty()) return;
  if (!files.Delete(kRedirectionOff, path)) {
    const uint32_t code = files.LastError();
    if (code != kErrorFileNotFound && code != kErrorPathNotFound)
      LogLineFmt("Failed to delete %s (%u).", path.c_str(), static_cast<unsigned>(code));
  }
}

// Writes through `write` under a temporary name beside target and moves it
// over target; the temporary file never outlives a failure.
template <class Write>
void WriteReplacing(SystemFiles& files, const std::string& target, Write write) {
  const std::string temporary = MakeRandomTempNameBeside(files, kRedirectionOff, target, ".tmp");
  try {
    write(temporary);
    if (!files.Replace(kRedirectionOff, temporary, target)) RaiseFunctionFailed("MoveFileEx", files.LastError());
  } catch (...) {
    files.Delete(kRedirectionOff, temporary);
    throw;
  }
}

}  // namespace

std::set<int> UsedUninstallerNumbers(SystemFiles& files, const std::string& folder) {
  std::set<int> used;
  files.FindFiles(kRedirectionOff, folder + "unins???.*", [&](const FoundFile& found) {
    const std::string& name = found.name;
    if (name.size() >= 9 && StartsWithTextAscii(name, "unins") && IsDigit(name[5]) && IsDigit(name[6]) &&
        IsDigit(name[7]) && name[8] == '.')
      used.insert((name[5] - '0') * 100 + (name[6] - '0') * 10 + (name[7] - '0'));
    return true;
  });
  return used;
}

void ChooseUninstallerFiles(TInstallContext& context) {
  SystemFiles& files = context.system.files;
  const TLeadBytes& leadBytes = context.values().LeadBytes;
  const std::string dir = RemoveBackslashUnlessRoot(
      files.ExpandName(context.expand(context.data.Header.UninstallFilesDir)), leadBytes);
  LogLineFmt("Directory for uninstall files: %s", dir.c_str());
  CreateInstallFolder(context, dir, false, 0);
  const std::string folder = AddBackslash(dir, leadBytes);

  const std::set<int> used = UsedUninstallerNumbers(files, folder);
  const TSetupUninstallLogMode mode = context.data.Header.UninstallLogMode;
  int number = -1;
  bool append = false;
  if (mode != TSetupUninstallLogMode::NewLog) {
    for (int candidate : used) {
      const std::string dat = NumberedName(folder, candidate, ".dat");
      if (IsFile(files, dat) && context.log->IsLogOfSameApp(files, dat)) {
        number = candidate;
        append = mode == TSetupUninstallLogMode::Append;
        break;
      }
    }
  }
  const bool reused = number >= 0;
  if (!reused) {
    for (int candidate = 0; candidate < kUninstallerNumbers && number < 0; ++candidate)
      if (used.count(candidate) == 0) number = candidate;
    if (number < 0) RaiseMessage(Msg::ErrorTooManyFilesInDir, {dir});
  }

  TUninstallerFiles& uninstaller = context.uninstaller;
  uninstaller.Exe = NumberedName(folder, number, ".exe");
  uninstaller.Dat = NumberedName(folder, number, ".dat");
  uninstaller.Msg = NumberedName(folder, number, ".msg");
  uninstaller.AppendToLog = append;
  context.values().UninstallExe = uninstaller.Exe;
  if (reused) return;

  SystemFileHandle reserved = 0;
  if (!files.Open(kRedirectionOff, uninstaller.Dat, FileCreateDisposition::CreateNew, FileAccess::Write,
                  FileSharing::None, reserved))
    RaiseFunctionFailed("CreateFile", files.LastError());
  files.Close(reserved);
  uninstaller.CreatedDat = true;
  // A free number has none of its files yet: whatever this run writes there
  // is its own.
  uninstaller.CreatedExe = true;
}

void PutWaitingUninstallerInPlace(TInstallContext& context) {
  TUninstallerFiles& uninstaller = context.uninstaller;
  if (uninstaller.WaitingExe.empty()) return;
  SystemFiles& files = context.system.files;
  for (;;) {
    // The replacing move of some systems takes a read-only program's place
    // where the system's own would refuse; refuse it here as well.
    const uint32_t attributes = files.GetAttributes(kRedirectionOff, uninstaller.Exe);
    uint32_t code = 0;
    if (attributes != kInvalidFileAttributes && (attributes & kFileAttributeReadOnly) != 0) {
      code = kErrorAccessDenied;
    } else if (!files.Replace(kRedirectionOff, uninstaller.WaitingExe, uninstaller.Exe)) {
      code = files.LastError();
    } else {
      uninstaller.WaitingExe.clear();
      return;
    }
    const bool inTheWay = code == kErrorAccessDenied || code == kErrorSharingViolation;
    AskRetry(uninstaller.Exe, inTheWay ? Msg::ErrorReplacingExistingFile : Msg::ErrorRenamingTemp, "MoveFileEx",
             code);
  }
}

void WriteUninstallerMessagesFile(TInstallContext& context) {
  SystemFiles& files = context.system.files;
  TUninstallerFiles& uninstaller = context.uninstaller;
  const bool existed = files.GetAttributes(kRedirectionOff, uninstaller.Msg) != kInvalidFileAttributes;
  WriteReplacing(files, uninstaller.Msg, [&](const std::string& temporary) {
    TFile file(files, kRedirectionOff, temporary, FileCreateDisposition::CreateNew, FileAccess::Write,
               FileSharing::None);
    file.WriteBuffer(context.messagesBlock.data(), static_cast<uint32_t>(context.messagesBlock.size()));
    file.WriteBuffer(context.languageOptions.data(), static_cast<uint32_t>(context.languageOptions.size()));
  });
  if (!existed) uninstaller.CreatedMsg = true;
}

void SaveUninstallLog(TInstallContext& context) {
  SystemFiles& files = context.system.files;
  TUninstallerFiles& uninstaller = context.uninstaller;
  const bool updateAppName = context.data.Header.Options.Has(TSetupHeaderOption::UpdateLogAppName);
  // Appending keeps the old records valid until the new header is written;
  // a new file is this run's own. Only replacing another log needs a copy.
  if (uninstaller.AppendToLog || uninstaller.CreatedDat) {
    context.log->WriteLogFile(files, uninstaller.Dat, uninstaller.AppendToLog, updateAppName);
    return;
  }
  WriteReplacing(files, uninstaller.Dat, [&](const std::string& temporary) {
    context.log->WriteLogFile(files, temporary, false, updateAppName);
  });
}

void DeleteCreatedUninstallerFiles(TInstallContext& context) {
  SystemFiles& files = context.system.files;
  TUninstallerFiles& uninstaller = context.uninstaller;
  if (uninstaller.CreatedExe) DeleteLogged(files, uninstaller.Exe);
  DeleteLogged(files, uninstaller.WaitingExe);
  if (uninstaller.CreatedDat) DeleteLogged(files, uninstaller.Dat);
  if (uninstaller.CreatedMsg) DeleteLogged(files, uninstaller.Msg);
  uninstaller.CreatedExe = uninstaller.CreatedDat = uninstaller.CreatedMsg = false;
  uninstaller.WaitingExe.clear();
}

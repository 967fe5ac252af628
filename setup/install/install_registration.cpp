// Registering the queued files, or leaving them to the registration program
// at the next logon. The program's copy is written under a temporary name and
// renamed only when complete, so the RunOnce value never starts a torn file;
// its list and messages are new files, and whatever this run made is deleted
// again when any part fails.
#include "setup/install/install_registration.h"

#include <cstdio>
#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/message_names.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/mode_dispatch.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/regsvr.h"
#include "setup/foundation/system_text.h"
#include "setup/foundation/temp_files.h"
#include "setup/install/retry_box.h"

namespace {

constexpr char kRunOnceKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr uint32_t kCopyPieceSize = 0x10000;

void registerQueuedFile(TInstallContext& context, const TRegistrationItem& item) {
  for (;;) {
    const char* what = item.TypeLibrary ? "type library" : "DLL/OCX";
    LogLineFmt("Registering %s %s: %s", item.Is64Bit ? "64-bit" : "32-bit", what, item.FileName.c_str());
    try {
      if (item.TypeLibrary) {
        context.services.RegisterTypeLibrary(item.Is64Bit, item.FileName);
      } else {
        context.services.RegisterServer(item.Is64Bit, item.FileName, item.NoRegError);
      }
      LogLine("Registration successful.");
      return;
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      LogLine(std::string("Registration failed:\r\n") + e.what());
      if (item.NoRegError) return;
      const std::u16string error = Utf8ToUtf16(e.what());
      const std::u16string text =
          AnsiToUtf16(item.FileName) + u"\r\n\r\n" +
          FormatMessageString(ActiveMessages().Text(item.TypeLibrary ? Msg::ErrorRegisterTypeLib
                                                                     : Msg::ErrorRegisterServer),
                              std::span(&error, 1));
      if (RetryIgnoreAbortBox(text, Msg::RegisterAbortRetryIgnore) == TRetryAnswer::Ignore) return;
    }
  }
}

char restartRegKind(const TRegistrationItem& item) {
  if (item.TypeLibrary) return item.Is64Bit ? kRestartRegKindTypeLib64 : kRestartRegKindTypeLib32;
  return item.Is64Bit ? kRestartRegKindServer64 : kRestartRegKindServer32;
}

// The registry errors of the RunOnce value: what could not be done to which
// key, then the call that failed.
[[noreturn]] void raiseRunOnceError(int message, const char* rootName, const char* function, int32_t code) {
  const std::u16string text = ActiveMessages().FormatMessageText(message, {rootName, kRunOnceKey}) + u"\r\n\r\n" +
                              FunctionFailedMessage(function, static_cast<uint32_t>(code));
  throw ESetupError(Utf16ToUtf8(text));
}

// What this run has made so far, deleted again unless the hand-off completes.
class TMadeFiles {
 public:
  explicit TMadeFiles(SystemFiles& files) : files_(files) {}
  ~TMadeFiles() {
    if (kept_) return;
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) files_.Delete(false, *it);
  }
  TMadeFiles(const TMadeFiles&) = delete;
  TMadeFiles& operator=(const TMadeFiles&) = delete;

  void Add(const std::string& file) { made_.push_back(file); }
  void Keep() { kept_ = true; }

 private:
  SystemFiles& files_;
  std::vector<std::string> made_;
  bool kept_ = false;
};

bool nameIsFree(SystemFiles& files, const std::string& name) {
  return files.GetAttributes(false, name) == kInvalidFileAttributes;
}

// A free program name whose messages and list names are free as well; after
// a few tries one whose files then cannot be created stops the hand-off.
std::string freeProgramName(SystemFiles& files, const std::string& folder, const TLeadBytes& leadBytes) {
  std::string program;
  for (int tries = 0; tries < 16; ++tries) {
    program = MakeRandomTempName(files, false, folder, ".exe");
    if (nameIsFree(files, PathChangeExt(program, ".msg", leadBytes)) &&
        nameIsFree(files, PathChangeExt(program, ".lst", leadBytes))) {
      break;
    }
  }
  return program;
}

// The running engine, marked as the registration program, under a new name
// in folder; the name.
std::string writeRegistrationProgram(SystemFiles& files, const std::string& engine, const std::string& folder,
                                     const TLeadBytes& leadBytes) {
  const std::string program = freeProgramName(files, folder, leadBytes);
  const std::string partial = MakeRandomTempName(files, false, folder, ".tmp");
  TMadeFiles made(files);
  {
    TFile source(files, engine, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
    TFile copy(files, partial, FileCreateDisposition::CreateNew, FileAccess::Write, FileSharing::None);
    made.Add(partial);
    std::vector<uint8_t> piece(kCopyPieceSize);
    uint64_t position = 0;
    for (;;) {
      const uint32_t count = source.Read(piece.data(), kCopyPieceSize);
      if (count == 0) break;
      for (uint32_t i = 0; i < 4; ++i) {
        const uint64_t at = kModeMarkerOffset + i;
        if (at >= position && at < position + count) piece[at - position] = uint8_t(kRegistrationMarker[i]);
      }
      copy.WriteBuffer(piece.data(), count);
      position += count;
    }
    // A file too short to hold the marker is no program the system can start.
    if (position < kModeMarkerOffset + 4) throw EFileError(kErrorHandleEof);
    copy.Flush();
  }
  if (!files.Move(false, partial, program)) RaiseFunctionFailed("MoveFile", files.LastError());
  made.Keep();
  return program;
}

// Both are created new, so a file of that name that is not ours stops the
// hand-off instead of being overwritten and then deleted.
void writeMessagesFile(SystemFiles& files, TMadeFiles& made, const std::string& fileName,
                       const std::vector<uint8_t>& block) {
  TFile file(files, fileName, FileCreateDisposition::CreateNew, FileAccess::Write, FileSharing::None);
  made.Add(fileName);
  if (!block.empty()) file.WriteBuffer(block.data(), static_cast<uint32_t>(block.size()));
}

void writeListFile(SystemFiles& files, TMadeFiles& made, const std::string& fileName,
                   const std::vector<TRegistrationItem>& items) {
  std::vector<TRestartRegEntry> entries;
  for (const TRegistrationItem& item : items) entries.push_back({restartRegKind(item), item.NoRegError, item.FileName});
  TTextFileWriter writer(files, fileName, FileCreateDisposition::CreateNew);
  made.Add(fileName);
  WriteRestartRegList([&](std::string_view line) { writer.WriteLine(line); }, entries);
}

// Adds the first free "ZelkSetupRegFile.N" value; its name.
std::string addRunOnceValue(SystemRegistry& registry, uint32_t root, const char* rootName, const std::string& data) {
  RegKey key = 0;
  int32_t result = registry.CreateKey(TRegView::View32, root, kRunOnceKey, kKeyQueryValue | kKeySetValue, key);
  if (result != kRegSuccess) raiseRunOnceError(Msg::ErrorRegCreateKey, rootName, "RegCreateKeyEx", result);
  TRegKeyCloser closer(registry, key);
  for (uint32_t number = 1;; ++number) {
    char name[40];
    std::snprintf(name, sizeof name, "ZelkSetupRegFile.%.10u", number);
    uint32_t type = 0;
    std::vector<uint8_t> existing;
    result = registry.QueryValue(key, name, type, existing);
    if (result == kRegSuccess) continue;
    // Only a value known to be missing is free: another that cannot be read
    // may be another program's, and is not overwritten.
    if (result != kRegFileNotFound) raiseRunOnceError(Msg::ErrorRegWriteKey, rootName, "RegQueryValueEx", result);
    result = registry.SetValue(key, name, kRegSz, RegSzData(data));
    if (result != kRegSuccess) raiseRunOnceError(Msg::ErrorRegWriteKey, rootName, "RegSetValueEx", result);
    return name;
  }
}

}  // namespace

void ProcessRegistrationQueue(TInstallContext& context) {
  if (context.needsRestart) {
    LogLine("Delaying registration of all files until the next logon since a restart is needed.");
    try {
      ScheduleRegistrationAtLogon(context, context.registrationQueue);
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      context.ui.ShowError(e);
    }
    return;
  }
  for (const TRegistrationItem& item : context.registrationQueue) registerQueuedFile(context, item);
}

void ScheduleRegistrationAtLogon(TInstallContext& context, const std::vector<TRegistrationItem>& items) {
  SystemFiles& files = context.system.files;
  const TConstantValues& values = context.values();
  std::string program;
  // An administrator's copy goes to the Windows folder first: a temporary
  // folder may be emptied before the next logon comes.
  const std::string windowsDir = values.IsAdmin ? files.WindowsFolder() : std::string();
  if (!windowsDir.empty()) {
    try {
      program = writeRegistrationProgram(files, context.setupProgramPath, windowsDir, values.LeadBytes);
    } catch (const ESetupError&) {
    }
  }
  if (program.empty()) {
    const std::string tempDir = GetTempDirOf(files, context.system.processes, values.IsNT);
    if (tempDir.empty()) RaiseFunctionFailed("GetTempPath", kErrorPathNotFound);
    program = writeRegistrationProgram(files, context.setupProgramPath, tempDir, values.LeadBytes);
  }
  TMadeFiles made(files);
  made.Add(program);
  const std::string messagesFile = PathChangeExt(program, ".msg", values.LeadBytes);
  const std::string listFile = PathChangeExt(program, ".lst", values.LeadBytes);
  writeMessagesFile(files, made, messagesFile, context.messagesBlock);
  writeListFile(files, made, listFile, items);

  const uint32_t root = values.IsAdmin ? kHKeyLocalMachine : kHKeyCurrentUser;
  const char* rootName = values.IsAdmin ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
  const std::string command = "\"" + program + "\" /REG" + (values.IsAdmin ? "" : "U");
  const std::string valueName = addRunOnceValue(context.system.registry, root, rootName, command);
  made.Keep();

  // A rolled-back installation leaves nothing to register at the next logon.
  SystemApi system = context.system;
  context.rollback.AddRestore([system, root, valueName, program, messagesFile, listFile] {
    RegKey key = 0;
    if (system.registry.OpenKey(TRegView::View32, root, kRunOnceKey, kKeySetValue, key) == kRegSuccess) {
      system.registry.DeleteValue(key, valueName);
      system.registry.CloseKey(key);
    }
    for (const std::string* file : {&listFile, &messagesFile, &program}) system.files.Delete(false, *file);
  });
}

// Creating, filling and removing the temporary working folder.
#include "setup/foundation/temp_working_dir_win32.h"

#include <windows.h>

#include "setup/foundation/delete_files.h"
#include "setup/foundation/errors.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/helper64_win32.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_text.h"
#include "setup/foundation/temp_files.h"

namespace {

// Builds the run's working folder and takes it down again. CreateTempWorkingDir makes the folder,
// extracts the helper programs into its subfolder through ExtractResourceToFile, and records the
// paths in file-level strings that TempWorkingDir and RegDllProgram hand out. RemoveTempWorkingDir
// stops the 64-bit helper, clears those records and then deletes the tree, with deleteRetrying as
// the step for a file. One folder is tracked at a time: a second creation replaces the record of
// the first.
constexpr DWORD kRetryPauseMs = 50;
constexpr DWORD kRetryLimitMs = 2000;

std::string g_workingDir;
std::string g_regDllProgram;

// LastErrorMessage around an inner text, the code and the system's text.
[[noreturn]] void raiseLastError(const std::u16string& inner, uint32_t code) {
  const Messages& messages = ActiveMessages();
  const std::u16string args[] = {inner, AnsiToUtf16(std::to_string(code)), AnsiToUtf16(SystemErrorText(code))};
  throw ESetupError(Utf16ToUtf8(FormatMessageString(messages.Text(Msg::LastErrorMessage), args)));
}

void extractOrRaise(const char* resourceName, const std::string& fileName) {
  if (!ExtractResourceToFile(resourceName, fileName)) {
    raiseLastError(ActiveMessages().Text(Msg::CannotCreateTemp), LastErrorCode());
  }
}

WORD processorArchitecture() {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  return info.wProcessorArchitecture;
}

struct RemovalContext {
  // Tick count at which the whole removal began, shared by the files in it.
  DWORD start;
};

// A file the helpers just ran from may stay locked for a moment after their
// process ended.
bool deleteRetrying(bool redirectionOff, const std::string& fileName, void* context) {
  const DWORD start = static_cast<RemovalContext*>(context)->start;
  for (;;) {
    if (DeleteFileRedir(redirectionOff, fileName)) return true;
    const DWORD code = GetLastError();
    // A file that is already gone counts as deleted, so the removal goes on.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
    // Unsigned subtraction stays right when the tick count wraps: start 0xFFFFFFF0 and now 0x10
    // give 32 ms. As the start belongs to the whole removal, a locked file met after the 2000 ms
    // are used up gets a single attempt.
    if (GetTickCount() - start >= kRetryLimitMs) return false;
    Sleep(kRetryPauseMs);
  }
}

}  // namespace

bool ExtractResourceToFile(const char* resourceName, const std::string& fileName) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC resource = FindResourceA(module, resourceName, MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!resource) return false;
  HGLOBAL loaded = LoadResource(module, resource);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = SizeofResource(module, resource);
  if (!bytes) return false;
  try {
    TFile file(RealSystemFiles(), fileName, FileCreateDisposition::CreateAlways, FileAccess::Write, FileSharing::None);
    file.WriteBuffer(bytes, size);
  } catch (const EFileError& e) {
    // The file object is already destroyed here, so closing it cannot overwrite the code the
    // caller is to read.
    SetLastError(e.code());
    return false;
  }
  return true;
}

std::string CreateTempWorkingDir() {
  const std::string dir = CreateTempDir(RealSystemFiles());
  LogLine("Created temporary directory: " + dir);
  // Recorded before the steps that can raise, so RemoveTempWorkingDir can still delete a
  // half-filled folder.
  g_workingDir = dir;
  const std::string supportDir = dir + "\\_zsetup";
  if (!CreateDirectoryRedir(false, supportDir)) {
    // Fetched before the message text is built, since calls made for that could change the last
    // error.
    const uint32_t code = LastErrorCode();
    raiseLastError(ActiveMessages().FormatMessageText(Msg::ErrorCreatingDir, {supportDir}), code);
  }
  const std::string regDll = supportDir + "\\_RegDLL.tmp";
  extractOrRaise(kRegDllResourceName, regDll);
  // Set only after a successful extraction, so RegDllProgram does not hand out a path whose file
  // was not written.
  g_regDllProgram = regDll;

  const char* helperResource = nullptr;
  switch (processorArchitecture()) {
    case PROCESSOR_ARCHITECTURE_AMD64:
      helperResource = kHelperAmd64ResourceName;
      break;
    case PROCESSOR_ARCHITECTURE_IA64:
      helperResource = kHelperIa64ResourceName;
      break;
    default:
      break;
  }
  if (helperResource) {
    const std::string helper = supportDir + "\\_setup64.tmp";
    extractOrRaise(helperResource, helper);
    SetHelper64Program(helper);
  }
  return dir;
}

void RemoveTempWorkingDir() {
  // The helper's program file lies in the folder, and Windows does not delete the file of a
  // running program.
  StopSharedHelper(false);
  SetHelper64Program("");
  g_regDllProgram.clear();
  if (g_workingDir.empty()) return;
  // The copy outlives the record, which is cleared first so that a second call returns early.
  const std::string dir = g_workingDir;
  g_workingDir.clear();
  RemovalContext context{GetTickCount()};
  if (!DeleteFilesAndFolders(RealSystemFiles(), false, dir, true, true, true, &context, deleteRetrying, nullptr)) {
    LogLine("Failed to remove temporary directory: " + dir);
  }
}

const std::string& TempWorkingDir() { return g_workingDir; }

std::string RegDllProgram() {
  if (g_regDllProgram.empty()) RaiseMessage(Msg::ErrorInternal, {"RegDLL EXE wasn't extracted"});
  return g_regDllProgram;
}

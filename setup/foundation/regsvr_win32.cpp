// Registration as the engine calls it, and the registration program that a
// run-once entry starts after a restart: one at a time (a named mutex), the
// list beside the program, and afterwards the program's own removal.
#include <windows.h>

#include "setup/foundation/application_window_win32.h"
#include "setup/foundation/command_line.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/helper64_win32.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/mode_dispatch.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/pending_renames_win32.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/regdll_win32.h"
#include "setup/foundation/regsvr.h"
#include "setup/foundation/regsvr_win32.h"
#include "setup/foundation/startup.h"
#include "setup/foundation/system_text.h"
#include "setup/foundation/task_windows_win32.h"
#include "setup/foundation/temp_working_dir_win32.h"
#include "setup/foundation/user_rights_win32.h"

namespace {

constexpr char kRegSvrMutexName[] = "Zelk-Setup-RegSvr-Mutex";
constexpr int kMaxFailedRenames = 10;
constexpr unsigned kRenameNumbers = 1000;

bool isNT() { return (GetVersion() & 0x80000000u) == 0; }

// The copies earlier runs left under their new names; the ones the system
// could not delete at a restart (no rights to schedule it) go now.
void deleteEarlierCopies(const std::string& folder) {
  std::vector<std::string> leftovers;
  FindFilesRedir(false, AddPathSeparator(folder) + "zsRS-???.tmp", [&](const FoundFile& found) {
    if (!(found.attributes & kFileAttributeDirectory) && IsRestartRegRenamedName(found.name)) {
      leftovers.push_back(AddPathSeparator(folder) + found.name);
    }
    return true;
  });
  for (const auto& file : leftovers) {
    const uint32_t attributes = GetFileAttributesRedir(false, file);
    if (attributes != kInvalidFileAttributes && (attributes & kFileAttributeReadOnly)) {
      SetFileAttributesRedir(false, file, attributes & ~kFileAttributeReadOnly);
    }
    DeleteFileRedir(false, file);
  }
}

// A running program cannot delete itself; on NT it can give itself a name
// that the next run recognises, and leave the deletion to the restart.
void removeSelf(const std::string& self) {
  try {
    if (!isNT()) {
      ScheduleRestartRename(false, self, nullptr);
      return;
    }
    const std::string folder = PathExtractDir(self, SystemLeadBytes());
    deleteEarlierCopies(folder);
    std::string current = self;
    int failures = 0;
    for (unsigned number = 0; number < kRenameNumbers && failures < kMaxFailedRenames; ++number) {
      const std::string candidate = AddPathSeparator(folder) + RestartRegRenamedName(number);
      const uint32_t attributes = GetFileAttributesRedir(false, candidate);
      if (attributes != kInvalidFileAttributes) {
        if (attributes & kFileAttributeDirectory) continue;
        if (attributes & kFileAttributeReadOnly) {
          SetFileAttributesRedir(false, candidate, attributes & ~kFileAttributeReadOnly);
        }
      }
      if (MoveFileExRedir(false, self, candidate.c_str(), kMoveFileReplaceExisting)) {
        current = candidate;
        break;
      }
      ++failures;
    }
    ScheduleRestartRename(false, current, nullptr);
  } catch (const std::exception&) {
    // The copy stays behind; nothing the user can act on.
  }
}

void registerList(const std::string& listFile, bool adminEntry, const std::u16string& title) {
  const bool userIsAdmin = IsAdminLoggedOn();
  CreateTempWorkingDir();
  try {
    TTextFileReader reader(RealSystemFiles(), listFile);
    TRestartRegActions actions{
        [](bool is64Bit, const std::string& fileName, bool quiet) {
          RegisterComServer(is64Bit, false, fileName, quiet);
        },
        [](bool is64Bit, const std::string& fileName) { RegisterTypeLibraryFile(is64Bit, false, fileName); },
        [&](const std::string& fileName, const std::string& errorText) {
          LoggedMessageBox(RestartRegWarningText(fileName, errorText), title, MsgBox::kOk | MsgBox::kIconWarning,
                           MsgBox::kIdOk, false);
        }};
    ProcessRestartRegList(
        [&](std::string& line) {
          if (reader.Eof()) return false;
          line = reader.ReadLine();
          return true;
        },
        adminEntry, userIsAdmin, actions);
  } catch (...) {
    RemoveTempWorkingDir();
    throw;
  }
  RemoveTempWorkingDir();
}

class TNamedMutexOwner {
 public:
  TNamedMutexOwner() : mutex_(CreateMutexA(nullptr, FALSE, kRegSvrMutexName)) {
    if (!mutex_) return;
    // While it waits the program has nothing to show on the taskbar.
    HideApplicationWindow();
    owned_ = WaitDispatchingMessages(mutex_) != WAIT_FAILED;
    ShowApplicationWindow();
  }
  ~TNamedMutexOwner() {
    if (!mutex_) return;
    if (owned_) ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
  TNamedMutexOwner(const TNamedMutexOwner&) = delete;
  TNamedMutexOwner& operator=(const TNamedMutexOwner&) = delete;

 private:
  HANDLE mutex_;
  bool owned_ = false;
};

}  // namespace

void RegisterComServer(bool is64Bit, bool unregister, const std::string& fileName, bool quiet) {
  // The helpers run in the system folder; a relative name must not change
  // meaning on the way.
  const std::string path = ExpandFileName(fileName);
  if (is64Bit) {
    HelperRegisterServer(unregister, path, quiet);
  } else {
    RegisterServerUsingRegDll(RegDllProgram(), unregister, path, quiet);
  }
}

void RegisterTypeLibraryFile(bool is64Bit, bool unregister, const std::string& fileName) {
  if (is64Bit) {
    HelperRegisterTypeLibrary(unregister, ExpandFileName(fileName));
  } else {
    RegisterTypeLibrary32(unregister, fileName);
  }
}

void RunRestartRegistration() {
  const std::string param = ParamFromTail(1);
  const bool adminEntry = IsSwitch(param, "/REG");
  if (!adminEntry && !IsSwitch(param, "/REGU")) return;

  SetApplicationTitle(u"Setup");
  ShowApplicationWindow();
  TNamedMutexOwner mutex;

  const std::string self = OwnProgramPath();
  const std::string listFile = PathChangeExt(self, ".lst", SystemLeadBytes());
  const std::string messagesFile = PathChangeExt(self, ".msg", SystemLeadBytes());
  if (FileExistsRedir(false, listFile)) {
    ActiveMessages().LoadMessagesBlock(RealSystemFiles(), messagesFile, 0, false);
    const std::u16string title = ActiveMessages().Text(Msg::SetupAppTitle);
    SetApplicationTitle(title);
    registerList(listFile, adminEntry, title);
  }
  DeleteFileRedir(false, listFile);
  DeleteFileRedir(false, messagesFile);
  removeSelf(self);
}

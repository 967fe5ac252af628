// The processes facet on Win32: ShellExecuteEx and CreateProcess with waits
// that keep the window responsive, the environment, the current folder, the
// computer and user names, and the restart.
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "setup/foundation/file_ops_win32.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/process_command_line.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/redirection.h"
#include "setup/foundation/system_text.h"

namespace {

bool isNT() { return (GetVersion() & 0x80000000u) == 0; }

std::string folderOfFile(const std::string& file) { return PathExtractDir(file, SystemLeadBytes()); }

void pumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

uint32_t waitForProcess(HANDLE process, TWaitMode wait) {
  if (wait == TWaitMode::UntilIdle) {
    WaitForInputIdle(process, INFINITE);
  } else if (wait == TWaitMode::UntilTerminated) {
    while (true) {
      pumpMessages();
      if (MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0 + 1) break;
    }
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(process, &exitCode);
  return exitCode;
}

class Win32Processes final : public SystemProcesses {
 public:
  uint32_t LastError() override { return GetLastError(); }

  bool ShellExecuteOpen(const TProcessStart& start, uint32_t& exitCode) override {
    const std::string dir = start.workingDir.empty() ? folderOfFile(start.file) : start.workingDir;
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = start.file.c_str();
    info.lpParameters = start.parameters.c_str();
    info.lpDirectory = dir.c_str();
    info.nShow = start.showCommand;
    if (!ShellExecuteExA(&info)) return false;
    exitCode = 0;
    if (info.hProcess != nullptr) {
      exitCode = waitForProcess(info.hProcess, start.wait);
      CloseHandle(info.hProcess);
    }
    return true;
  }

  bool CreateProcessRun(bool redirectionOff, const TProcessStart& start, uint32_t& exitCode) override {
    std::string commandLine = ProcessCommandLine(start.file, start.parameters, isNT(), GetSystemDir(), GetWinDir());
    const std::string dir = start.workingDir.empty() ? folderOfFile(start.file) : start.workingDir;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(start.showCommand);
    PROCESS_INFORMATION process{};
    BOOL started;
    {
      TRedirectionScope scope(redirectionOff);
      if (scope.Failed()) return false;
      started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE,
                               nullptr, dir.empty() ? nullptr : dir.c_str(), &startup, &process);
    }
    if (!started) return false;
    CloseHandle(process.hThread);
    exitCode = waitForProcess(process.hProcess, start.wait);
    CloseHandle(process.hProcess);
    return true;
  }

  std::string CurrentFolder() override {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
      const DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
      if (n == 0) return {};
      if (n < buffer.size()) return std::string(buffer.data(), n);
      buffer.resize(n + 1);
    }
  }

  bool SetCurrentFolder(const std::string& dir) override { return SetCurrentDirectoryA(dir.c_str()) != FALSE; }

  std::string EnvironmentVariable(const std::string& name) override {
    std::vector<char> buffer(256);
    for (;;) {
      const DWORD n = GetEnvironmentVariableA(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
      if (n == 0) return {};
      if (n < buffer.size()) return std::string(buffer.data(), n);
      buffer.resize(n + 1);
    }
  }

  std::string ComputerName() override {
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof name;
    return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
  }

  std::string UserName() override {
    char name[257];
    DWORD size = sizeof name;
    if (!GetUserNameA(name, &size) || size == 0) return {};
    return std::string(name, size - 1);  // size counts the terminating zero
  }

  bool EnableShutdownPrivilege() override {
    if (!isNT()) return true;
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool ok = LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid) != FALSE;
    if (ok) {
      // Success with ERROR_NOT_ALL_ASSIGNED means the privilege was refused.
      ok = AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) != FALSE &&
           GetLastError() == ERROR_SUCCESS;
    }
    const DWORD error = GetLastError();
    CloseHandle(token);
    SetLastError(error);
    return ok;
  }

  bool RequestRestart() override { return ExitWindowsEx(EWX_REBOOT, 0) != FALSE; }
};

}  // namespace

SystemProcesses& RealSystemProcesses() {
  static Win32Processes processes;
  return processes;
}

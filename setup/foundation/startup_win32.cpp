// Start-up common to every mode. The order matters: critical-error boxes are
// off before the first file is touched, and the application window exists
// before anything can show a box.
#include "setup/foundation/startup.h"

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <exception>
#include <vector>

#include "setup/foundation/application_window_win32.h"
#include "setup/foundation/command_line.h"
#include "setup/foundation/exception_report.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/mode_dispatch.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/redirection.h"

namespace {

void DisableGhosting() {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  if (!user32) return;
  using GhostingFunc = void(WINAPI*)();
  auto disable =
      reinterpret_cast<GhostingFunc>(reinterpret_cast<void*>(GetProcAddress(user32, "DisableProcessWindowsGhosting")));
  if (disable) disable();
}

int RunPersonality(SetupMode mode, const SetupPersonalities& personalities) {
  switch (mode) {
    case SetupMode::Uninstaller:
      SetIsUninstaller(true);
      try {
        return personalities.runUninstaller();
      } catch (...) {
        ReportException(std::current_exception(), false);
        return kUninstallerFailedExitCode;
      }
    case SetupMode::Registration:
      try {
        personalities.runRegistration();
      } catch (...) {
        ReportException(std::current_exception(), true);
      }
      return kRegistrationExitCode;
    case SetupMode::Installer:
      try {
        return personalities.runInstaller();
      } catch (...) {
        ReportException(std::current_exception(), true);
        return 1;
      }
  }
  return 1;
}

}  // namespace

std::string OwnProgramPath() {
  std::vector<char> buffer(MAX_PATH + 1);
  for (;;) {
    DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

int RunSetup(const SetupPersonalities& personalities) {
  HRESULT comResult = CoInitialize(nullptr);
  if (FAILED(comResult)) {
    char text[64];
    std::snprintf(text, sizeof text, "CoInitialize failed (0x%.8x)", static_cast<unsigned>(comResult));
    MessageBoxA(nullptr, text, nullptr, MB_OK | MB_ICONERROR);
    return 1;
  }
  InitRedirectionSwitch();
  SetProcessCommandLine(TCommandLine(GetCommandLineA(), OwnProgramPath()));

  SetErrorMode(SEM_FAILCRITICALERRORS);
  DisableGhosting();
  CreateApplicationWindow();

  int exitCode;
  SetupMode mode = SetupMode::Installer;
  bool decided = false;
  try {
    mode = DecideSetupMode(RealSystemFiles(), ProcessCommandLine());
    decided = true;
  } catch (...) {
    ShowApplicationWindow();
    ReportException(std::current_exception(), true);
  }
  exitCode = decided ? RunPersonality(mode, personalities) : kUnreadableProgramExitCode;

  CloseLog();
  DestroyApplicationWindow();
  CoUninitialize();
  return exitCode;
}

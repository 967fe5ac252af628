// The engine's side of the RegDLL exchange: the block and its mutex made
// inheritable, the program started with their handle numbers, its end awaited
// with the windows disabled, and its result read back.
#include <windows.h>

#include <cstdio>

#include "setup/foundation/errors.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/file_ops_win32.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/regdll.h"
#include "setup/foundation/regdll_win32.h"
#include "setup/foundation/system_text.h"
#include "setup/foundation/task_windows_win32.h"

namespace {

class THandle {
 public:
  explicit THandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~THandle() {
    if (handle_) CloseHandle(handle_);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

class TMappedView {
 public:
  explicit TMappedView(void* view) : view_(view) {}
  ~TMappedView() {
    if (view_) UnmapViewOfFile(view_);
  }
  TMappedView(const TMappedView&) = delete;
  TMappedView& operator=(const TMappedView&) = delete;
  std::span<uint8_t, kRegDllBlockSize> block() const {
    return std::span<uint8_t, kRegDllBlockSize>(static_cast<uint8_t*>(view_), kRegDllBlockSize);
  }

 private:
  void* view_;
};

}  // namespace

void RegisterServerUsingRegDll(const std::string& regDllProgram, bool unregister, const std::string& fileName,
                               bool quiet) {
  TTaskWindowsDisabled windowsDisabled;

  // Bad names are refused before anything is made.
  TRegDllRequest request{unregister, quiet, fileName, PathExtractDir(fileName, SystemLeadBytes())};
  std::array<uint8_t, kRegDllBlockSize> check;
  WriteRegDllRequest(check, request);

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  THandle mutex(CreateMutexA(&inheritable, TRUE, nullptr));
  if (!mutex.get()) RaiseFunctionFailed("CreateMutex", GetLastError());
  THandle mapping(
      CreateFileMappingA(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0, kRegDllBlockSize, nullptr));
  if (!mapping.get()) RaiseFunctionFailed("CreateFileMapping", GetLastError());
  TMappedView view(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, kRegDllBlockSize));
  if (!view.block().data()) RaiseFunctionFailed("MapViewOfFile", GetLastError());
  WriteRegDllRequest(view.block(), request);
  if (!ReleaseMutex(mutex.get())) RaiseFunctionFailed("ReleaseMutex", GetLastError());

  std::string commandLine = RegDllCommandLine(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mapping.get())),
                                              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mutex.get())));
  const std::string currentDir = GetSystemDir();
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(regDllProgram.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_DEFAULT_ERROR_MODE,
                      nullptr, currentDir.empty() ? nullptr : currentDir.c_str(), &startup, &process)) {
    RaiseFunctionFailed("CreateProcess", GetLastError());
  }
  CloseHandle(process.hThread);
  THandle processHandle(process.hProcess);

  if (WaitDispatchingMessages(processHandle.get()) == WAIT_FAILED) {
    RaiseFunctionFailed("MsgWaitForMultipleObjects", GetLastError());
  }
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(processHandle.get(), &exitCode)) RaiseFunctionFailed("GetExitCodeProcess", GetLastError());
  if (exitCode != kRegDllSuccessExitCode) {
    char text[64];
    std::snprintf(text, sizeof text, "REGDLL failed with exit code 0x%x", static_cast<unsigned>(exitCode));
    throw ESetupError(text);
  }
  const DWORD waited = WaitForSingleObject(mutex.get(), INFINITE);
  if (waited != WAIT_OBJECT_0) {
    char text[64];
    std::snprintf(text, sizeof text, "REGDLL mutex wait failed (%d, %d)", static_cast<int>(waited),
                  static_cast<int>(GetLastError()));
    throw ESetupError(text);
  }
  CheckRegDllResult(ReadRegDllResult(view.block()), unregister);
}

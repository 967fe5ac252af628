// The engine's side of the 64-bit helper: the pipe and the process, one
// transaction per call, and a helper that stopped answering replaced by a
// fresh one.
#include <windows.h>

#include <cstdio>

#include "setup/foundation/errors.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/file_ops_win32.h"
#include "setup/foundation/helper64_win32.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/system_text.h"
#include "setup/foundation/task_windows_win32.h"

namespace {

constexpr DWORD kPipeBufferSize = 8192;
constexpr DWORD kStopWaitMs = 10000;
constexpr DWORD kStopPauseMs = 250;

std::string g_helperProgram;

void uniqueStamp(uint32_t& high, uint32_t& low) {
  LARGE_INTEGER counter;
  if (QueryPerformanceCounter(&counter)) {
    high = static_cast<uint32_t>(counter.QuadPart >> 32);
    low = static_cast<uint32_t>(counter.QuadPart);
    return;
  }
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  high = now.dwHighDateTime;
  low = now.dwLowDateTime;
}

std::string describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception.";
  }
}

}  // namespace

bool IsWin64() {
  if (sizeof(void*) == 8) return true;
  using IsWow64Func = BOOL(WINAPI*)(HANDLE, PBOOL);
  auto isWow64 = reinterpret_cast<IsWow64Func>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process")));
  BOOL wow64 = FALSE;
  return isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64;
}

THelper::THelper(std::string programPath) : programPath_(std::move(programPath)) {}

THelper::~THelper() { Stop(false); }

void THelper::Start() {
  LogLine("Starting 64-bit helper process.");
  if (!IsWin64()) RaiseMessage(Msg::ErrorInternal, {"Cannot utilize 64-bit features on this version of Windows"});
  if (programPath_.empty()) RaiseMessage(Msg::ErrorInternal, {"64-bit helper EXE wasn't extracted"});

  static uint32_t attempt = 0;
  HANDLE pipe = INVALID_HANDLE_VALUE;
  std::string pipeName;
  for (;;) {
    uint32_t high, low;
    uniqueStamp(high, low);
    pipeName = HelperPipeName(GetCurrentProcessId(), ++attempt, GetTickCount(), high, low);
    pipe = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, kPipeBufferSize,
                            kPipeBufferSize, 0, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) break;
    const DWORD code = GetLastError();
    // A name already in use fails the first-instance flag with "access denied".
    if (code != ERROR_ACCESS_DENIED && code != ERROR_PIPE_BUSY) RaiseFunctionFailed("CreateNamedPipe", code);
  }

  try {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE client = CreateFileA(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, 0,
                                nullptr);
    if (client == INVALID_HANDLE_VALUE) RaiseFunctionFailed("CreateFile", GetLastError());
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (!SetNamedPipeHandleState(client, &mode, nullptr, nullptr)) {
      const DWORD code = GetLastError();
      CloseHandle(client);
      RaiseFunctionFailed("SetNamedPipeHandleState", code);
    }
    std::string commandLine = HelperCommandLine(reinterpret_cast<uintptr_t>(client));
    const std::string currentDir = GetSystemDir();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessA(programPath_.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_DEFAULT_ERROR_MODE | CREATE_NO_WINDOW, nullptr,
                       currentDir.empty() ? nullptr : currentDir.c_str(), &startup, &process);
    const DWORD code = GetLastError();
    // The helper has its own copy of the client end now; ours would keep the
    // pipe open after the helper died.
    CloseHandle(client);
    if (!started) RaiseFunctionFailed("CreateProcess", code);
    CloseHandle(process.hThread);
    pipe_ = pipe;
    process_ = process.hProcess;
    processId_ = process.dwProcessId;
    broken_ = false;
  } catch (...) {
    CloseHandle(pipe);
    throw;
  }
  LogLineFmt("Helper process PID: %u", static_cast<unsigned>(processId_));
}

void THelper::Stop(bool pauseAfter) {
  if (pipe_) {
    CloseHandle(pipe_);
    pipe_ = nullptr;
  }
  if (!process_) return;
  LogLineFmt("Stopping 64-bit helper process. (PID: %u)", static_cast<unsigned>(processId_));
  // Closing the pipe is the helper's signal to end.
  while (WaitForSingleObject(process_, kStopWaitMs) == WAIT_TIMEOUT) {
    LogLine("Helper isn't responding; killing it.");
    TerminateProcess(process_, 1);
  }
  DWORD exitCode = 0;
  if (GetExitCodeProcess(process_, &exitCode)) {
    if (exitCode == 0) {
      LogLine("Helper process exited.");
    } else {
      LogLineFmt("Helper process exited with failure code: 0x%x", static_cast<unsigned>(exitCode));
    }
  } else {
    LogLine("Helper process exited, but failed to get exit code.");
  }
  CloseHandle(process_);
  process_ = nullptr;
  processId_ = 0;
  broken_ = false;
  if (pauseAfter) Sleep(kStopPauseMs);
}

THelperResponse THelper::Call(uint32_t command, std::span<const uint8_t> data, bool pumpMessages) {
  try {
    if (!pipe_) RaiseMessage(Msg::ErrorInternal, {"64-bit helper is not running"});
    const uint32_t sequence = ++sequence_;
    const std::vector<uint8_t> request = BuildHelperRequest(sequence, command, data);
    uint8_t response[kHelperResponseBufferSize];

    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!event) RaiseFunctionFailed("CreateEvent", GetLastError());
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    DWORD received = 0;
    BOOL done = TransactNamedPipe(pipe_, const_cast<uint8_t*>(request.data()), static_cast<DWORD>(request.size()),
                                  response, sizeof response, &received, &overlapped);
    if (!done) {
      const DWORD code = GetLastError();
      if (code != ERROR_IO_PENDING) {
        CloseHandle(event);
        RaiseFunctionFailed("TransactNamedPipe", code);
      }
      // The event is waited for before the result is asked for: Wine leaves
      // the status block untouched until the transaction ends, and a
      // waiting GetOverlappedResult would take the untouched block as done.
      if (pumpMessages && messageCallback_) {
        while (MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
          messageCallback_();
        }
      } else {
        WaitForSingleObject(event, INFINITE);
      }
      done = GetOverlappedResult(pipe_, &overlapped, &received, TRUE);
      if (!done) {
        const DWORD failure = GetLastError();
        CloseHandle(event);
        RaiseFunctionFailed("TransactNamedPipe/GetOverlappedResult", failure);
      }
    }
    CloseHandle(event);
    return CheckHelperResponse(std::span<const uint8_t>(response, received), sequence);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    broken_ = true;
    LogLine("Exception while communicating with helper:\r\n" + describe(error));
    Stop(true);
    std::rethrow_exception(error);
  }
}

THelperResponse THelper::EnsureRunningCall(uint32_t command, std::span<const uint8_t> data) {
  if (!Running() || broken_) {
    Stop(false);
    Start();
  } else {
    try {
      Call(kHelperCommandPing, {}, false);
    } catch (const std::exception&) {
      LogLine("Ping failed; helper seems to have died.");
      Stop(false);
      Start();
    }
  }
  return Call(command, data, true);
}

void SetHelper64Program(const std::string& path) { g_helperProgram = path; }

const std::string& Helper64Program() { return g_helperProgram; }

THelper& SharedHelper() {
  static THelper helper{std::string()};
  return helper;
}

void StopSharedHelper(bool pauseAfter) { SharedHelper().Stop(pauseAfter); }

namespace {
// The shared helper follows the program path of the working folder.
THelper& currentSharedHelper() {
  THelper& helper = SharedHelper();
  helper.SetProgramPath(g_helperProgram);
  return helper;
}
}  // namespace

void HelperRegisterServer(bool unregister, const std::string& fileName, bool quiet) {
  TWaitCursor waitCursor;
  const std::vector<uint8_t> data = BuildRegisterServerData({unregister, quiet, fileName, PathExtractDir(fileName, SystemLeadBytes())});
  // A server's code may leave a process in any state; each one gets a helper
  // of its own.
  THelper helper(g_helperProgram);
  helper.SetMessageCallback(ProcessMessages);
  TTaskWindowsDisabled windowsDisabled;
  helper.Stop(false);
  THelperResponse response = helper.EnsureRunningCall(kHelperCommandRegisterServer, data);
  helper.Stop(false);
  CheckHelperServerResult(response.status, response.errorCode, unregister);
}

void HelperRegisterTypeLibrary(bool unregister, const std::string& fileName) {
  const std::vector<uint8_t> data = BuildRegisterTypeLibraryData({unregister, AnsiToUtf16(fileName)});
  THelper& helper = currentSharedHelper();
  helper.Stop(false);
  THelperResponse response = helper.EnsureRunningCall(kHelperCommandRegisterTypeLibrary, data);
  helper.Stop(false);
  CheckHelperTypeLibResult(response.status, response.errorCode, unregister);
}

uint32_t HelperGrantPermission(uint32_t objectType, const std::string& objectName, uint32_t inheritance,
                               std::span<const TPermissionEntry> entries) {
  const std::vector<uint8_t> data = BuildGrantPermissionData(
      {objectType, inheritance, objectName, std::vector<TPermissionEntry>(entries.begin(), entries.end())});
  return currentSharedHelper().EnsureRunningCall(kHelperCommandGrantPermission, data).errorCode;
}

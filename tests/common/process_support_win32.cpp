// Child processes on Windows: CreateProcess, and waits on the process handle.
#include "tests/common/process_support_win32.h"

#include <windows.h>

#include <stdexcept>

#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"

namespace {

// Takes the failure of the last Windows call, so it must run before another call can replace the
// thread's error code. When the system has no message for the code, only the number is returned.
std::string LastErrorText() {
  const DWORD code = GetLastError();
  char* text = nullptr;
  // With ALLOCATE_BUFFER the function stores a pointer to its own buffer in text, hence the cast;
  // LocalFree below gives it back.
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = "error " + std::to_string(code);
  if (text != nullptr) {
    out += ": ";
    out += text;
    LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  }
  return out;
}

}  // namespace

ChildProcess ChildProcess::Start(const std::vector<std::string>& argv, const ProcessOptions& options) {
  if (argv.empty()) throw std::runtime_error("no program to start");
  return StartCommandLine(WindowsCommandLine(argv), options);
}

ChildProcess StartCommandLine(const std::string& commandLine, const ProcessOptions& options) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  HANDLE output = INVALID_HANDLE_VALUE;
  if (!options.outputFile.empty()) {
    // The child can use the file only if the handle is inheritable and CreateProcessA is told to
    // pass handles on; both are done only when there is an output file.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    output = CreateFileA(options.outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE)
      throw std::runtime_error("cannot create " + options.outputFile + ": " + LastErrorText());
    startup.dwFlags = STARTF_USESTDHANDLES;
    // STARTF_USESTDHANDLES replaces all three streams, so the parent's input has to be handed on
    // explicitly.
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    // Sharing one handle means sharing one file position, so stdout and stderr follow each other
    // instead of overwriting.
    startup.hStdError = output;
  }
  std::string line = commandLine;  // CreateProcessA may write into it
  PROCESS_INFORMATION info{};
  const BOOL started =
      CreateProcessA(nullptr, line.data(), nullptr, nullptr, output != INVALID_HANDLE_VALUE, 0, nullptr,
                     options.workingDir.empty() ? nullptr : options.workingDir.c_str(), &startup, &info);
  // Fetched before CloseHandle, which may change the last error.
  const std::string error = started ? std::string() : LastErrorText();
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  if (!started) throw std::runtime_error("cannot start " + commandLine + ": " + error);
  CloseHandle(info.hThread);
  ChildProcess child;
  child.process_ = info.hProcess;
  child.pid_ = info.dwProcessId;
  return child;
}

std::optional<int> ChildProcess::Wait(int timeoutMs) {
  if (exitCode_ || process_ == nullptr) return exitCode_;
  // A negative timeout becomes 0, a mere poll, so -1 does not wait forever.
  if (WaitForSingleObject(process_, timeoutMs < 0 ? 0 : static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  exitCode_ = static_cast<int>(code);
  return exitCode_;
}

void ChildProcess::Kill() {
  if (exitCode_ || process_ == nullptr) return;
  TerminateProcess(process_, 1);
  // TerminateProcess returns before the process is gone, hence the wait. The code is read back,
  // not assumed to be 1, because the child may have ended by itself first.
  if (WaitForSingleObject(process_, 10000) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    exitCode_ = static_cast<int>(code);
  }
}

void ChildProcess::release() {
  if (process_ == nullptr) return;
  // Kill needs the handle, so it comes before the close; the null afterwards makes a second
  // release do nothing.
  Kill();
  CloseHandle(process_);
  process_ = nullptr;
}

std::string ProgramBeside(const std::string& name) {
  char path[MAX_PATH * 2];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return PathExtractPath(std::string_view(path, n), SystemLeadBytes()) + name + ".exe";
}

void* ProcessHandle(const ChildProcess& child) { return child.process_; }

// Child processes for tests: CreateProcess on Windows, posix_spawn natively.
// Waiting polls with a deadline; a child still running at the deadline is
// killed and reaped before the test goes on.
#include "tests/common/process_support.h"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"

#ifndef _WIN32
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

std::string WindowsCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) {
    if (!line.empty()) line += ' ';
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += arg;
      continue;
    }
    // Backslashes are literal except before a quote, where each pair stands
    // for one; so a run of them before a quote (or before the closing quote)
    // is doubled.
    line += '"';
    size_t backslashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      if (c == '"') {
        line.append(backslashes * 2 + 1, '\\');
      } else {
        line.append(backslashes, '\\');
      }
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
  }
  return line;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)), exitCode_(std::exchange(other.exitCode_, std::nullopt)) {
#ifdef _WIN32
  process_ = std::exchange(other.process_, nullptr);
#endif
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = std::exchange(other.pid_, 0);
    exitCode_ = std::exchange(other.exitCode_, std::nullopt);
#ifdef _WIN32
    process_ = std::exchange(other.process_, nullptr);
#endif
  }
  return *this;
}

ChildProcess::~ChildProcess() { release(); }

ProcessResult ChildProcess::WaitOrKill(int timeoutMs) {
  ProcessResult result;
  if (auto code = Wait(timeoutMs)) {
    result.exitCode = *code;
    return result;
  }
  Kill();
  result.timedOut = true;
  result.exitCode = exitCode_.value_or(-1);
  return result;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, int timeoutMs, const ProcessOptions& options) {
  return ChildProcess::Start(argv, options).WaitOrKill(timeoutMs);
}

#ifdef _WIN32

namespace {

std::string LastErrorText() {
  const DWORD code = GetLastError();
  char* text = nullptr;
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

ChildProcess ChildProcess::StartCommandLine(const std::string& commandLine, const ProcessOptions& options) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  HANDLE output = INVALID_HANDLE_VALUE;
  if (!options.outputFile.empty()) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    output = CreateFileA(options.outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE)
      throw std::runtime_error("cannot create " + options.outputFile + ": " + LastErrorText());
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
  }
  std::string line = commandLine;  // CreateProcessA may write into it
  PROCESS_INFORMATION info{};
  const BOOL started =
      CreateProcessA(nullptr, line.data(), nullptr, nullptr, output != INVALID_HANDLE_VALUE, 0, nullptr,
                     options.workingDir.empty() ? nullptr : options.workingDir.c_str(), &startup, &info);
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
  if (WaitForSingleObject(process_, 10000) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    exitCode_ = static_cast<int>(code);
  }
}

void ChildProcess::release() {
  if (process_ == nullptr) return;
  Kill();
  CloseHandle(process_);
  process_ = nullptr;
}

std::string ProgramBeside(const std::string& name) {
  char path[MAX_PATH * 2];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return PathExtractPath(std::string_view(path, n), SystemLeadBytes()) + name + ".exe";
}

#else

ChildProcess ChildProcess::Start(const std::vector<std::string>& argv, const ProcessOptions& options) {
  if (argv.empty()) throw std::runtime_error("no program to start");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.outputFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  // After the output file is open, so a relative output path means the
  // test's folder, as it does on Windows.
  if (!options.workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + argv[0] + ": error " + std::to_string(error));
  ChildProcess child;
  child.pid_ = static_cast<unsigned long>(pid);
  return child;
}

std::optional<int> ChildProcess::Wait(int timeoutMs) {
  if (exitCode_ || pid_ == 0) return exitCode_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
    if (done == static_cast<pid_t>(pid_)) {
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exitCode_;
    }
    if (done < 0) {  // not our child any more; nothing left to wait for
      exitCode_ = -1;
      return exitCode_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ChildProcess::Kill() {
  if (exitCode_ || pid_ == 0) return;
  kill(static_cast<pid_t>(pid_), SIGKILL);
  int status = 0;
  if (waitpid(static_cast<pid_t>(pid_), &status, 0) == static_cast<pid_t>(pid_))
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  else
    exitCode_ = -1;
}

void ChildProcess::release() {
  if (pid_ == 0) return;
  Kill();
  pid_ = 0;
}

std::string ProgramBeside(const std::string& name) {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string self(path, n > 0 ? static_cast<size_t>(n) : 0);
  const size_t slash = self.find_last_of('/');
  return self.substr(0, slash == std::string::npos ? 0 : slash + 1) + name;
}

#endif

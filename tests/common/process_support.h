// Child processes for tests: start a program, wait for it with a timeout,
// read its exit code, and kill it when the time is up, so a test never hangs
// on a program that waits for input.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ProcessOptions {
  std::string workingDir;  // empty: the test's own
  std::string outputFile;  // empty: inherited; else stdout and stderr go to this new file
};

struct ProcessResult {
  bool timedOut = false;  // the child was killed at the timeout
  int exitCode = -1;      // natively, death by signal N reads as 128 + N
};

class ChildProcess {
 public:
  // argv[0] is the program; throws std::runtime_error when it cannot start.
  static ChildProcess Start(const std::vector<std::string>& argv, const ProcessOptions& options = {});
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();  // kills a child that still runs

  unsigned long pid() const { return pid_; }
  // The exit code, or nullopt while the child still runs after timeoutMs.
  std::optional<int> Wait(int timeoutMs);
  // Waits, and kills the child when it has not ended within timeoutMs.
  ProcessResult WaitOrKill(int timeoutMs);
  void Kill();

 private:
  ChildProcess() = default;
  void release();
  // Windows only (process_support_win32.h).
  friend ChildProcess StartCommandLine(const std::string& commandLine, const ProcessOptions& options);
  friend void* ProcessHandle(const ChildProcess& child);
  unsigned long pid_ = 0;
  std::optional<int> exitCode_;
  void* process_ = nullptr;  // Windows: the process HANDLE
};

// Start, wait at most timeoutMs, kill on timeout.
ProcessResult RunProcess(const std::vector<std::string>& argv, int timeoutMs,
                         const ProcessOptions& options = {});

// argv joined into one Windows command line, quoted so that the C runtime's
// and CommandLineToArgvW's splitting gives argv back.
std::string WindowsCommandLine(const std::vector<std::string>& argv);

// A program built into the same folder as the running test ("fixture_app"
// becomes ".../fixture_app.exe" on Windows).
std::string ProgramBeside(const std::string& name);

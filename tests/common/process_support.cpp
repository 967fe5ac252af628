// Child processes for tests, the parts both platforms share: the Windows
// command line, moving a child and the wait that ends in a kill. Starting,
// waiting and killing are CreateProcess on Windows (process_support_win32.cpp)
// and posix_spawn natively (process_support_native.cpp).
#include "tests/common/process_support.h"

#include <utility>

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
    : pid_(std::exchange(other.pid_, 0)),
      exitCode_(std::exchange(other.exitCode_, std::nullopt)),
      process_(std::exchange(other.process_, nullptr)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = std::exchange(other.pid_, 0);
    exitCode_ = std::exchange(other.exitCode_, std::nullopt);
    process_ = std::exchange(other.process_, nullptr);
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

// Programs started and waited for, the process's environment, folder, user
// and computer, and the restart of the computer. A failing call returns false and leaves its Windows error
// code in LastError().
#pragma once

#include <cstdint>
#include <string>

#include "setup/foundation/system_codes.h"

enum class TWaitMode { NoWait, UntilTerminated, UntilIdle };

struct TProcessStart {
  std::string file;
  std::string parameters;
  std::string workingDir;  // empty: the file's own folder
  int showCommand = kShowNormal;
  TWaitMode wait = TWaitMode::UntilTerminated;
};

class SystemProcesses {
 public:
  virtual ~SystemProcesses() = default;

  virtual uint32_t LastError() = 0;
  // Waits keep the calling thread's windows answering. exitCode is the
  // program's when waited for until it ended, else what the system says of
  // a running one (259) or 0 when there is no process to ask.
  virtual bool ShellExecuteOpen(const TProcessStart& start, uint32_t& exitCode) = 0;
  // Batch files run through the command interpreter.
  virtual bool CreateProcessRun(bool redirectionOff, const TProcessStart& start, uint32_t& exitCode) = 0;

  virtual std::string CurrentFolder() = 0;
  virtual bool SetCurrentFolder(const std::string& dir) = 0;

  // Empty when the variable is not set.
  virtual std::string EnvironmentVariable(const std::string& name) = 0;
  // The names of the computer and of the user the process runs as; empty
  // when the system cannot tell.
  virtual std::string ComputerName() = 0;
  virtual std::string UserName() = 0;

  // The two steps of a restart, apart so that a refusal can be told from a
  // failed request: the shutdown privilege (nothing to do before NT), then
  // the request itself.
  virtual bool EnableShutdownPrivilege() = 0;
  virtual bool RequestRestart() = 0;
};

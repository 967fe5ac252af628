// Child processes: the archiver and the media converter, started hidden.
#pragma once

#include <memory>
#include <string>

// A child process the host started. Dropping it closes the handle; the
// process itself goes on.
class HostProcess {
 public:
  virtual ~HostProcess() = default;
  virtual void Wait() = 0;                   // until it ends, no time limit
  virtual bool WaitFor(int milliseconds) = 0;  // true when it has ended
  virtual bool Terminate(int exitCode) = 0;    // false when it had ended already
  virtual int ExitCode() = 0;                  // valid once ended
};

class HostProcesses {
 public:
  virtual ~HostProcesses() = default;
  // Starts a command line (program path first) as a new process with no
  // console window, inheritable handles, this process's environment and
  // current folder. Null when it could not be started.
  virtual std::unique_ptr<HostProcess> RunHidden(const std::string& commandLine) = 0;
};

// The engine's start: module set-up, the hidden application window, the mode
// decision and the hand-over to the personality that the mode selects.
// Windows only.
#pragma once

#include <string>

struct SetupPersonalities {
  // Runs the uninstaller to its end, reporting its own failures; the result
  // is the process exit code.
  int (*runUninstaller)();
  // Runs the registration program; an exception is reported by the start.
  void (*runRegistration)();
  // Runs the installer; the result is the exit code, an exception is
  // reported by the start and gives exit code 1.
  int (*runInstaller)();
};

// Everything from COM initialisation to the end of the run; the result is the
// process exit code.
int RunSetup(const SetupPersonalities& personalities);

// The running program's full path (not cut at MAX_PATH).
std::string OwnProgramPath();

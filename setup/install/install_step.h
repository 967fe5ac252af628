// The installation step: every kind of entry in its fixed order, the
// uninstaller and its registration, and, when anything fails before the log
// is saved, the rollback of everything done so far.
#pragma once

struct TInstallContext;
class TUndoServices;

inline constexpr int kExitCodeInstallFailed = 4;
inline constexpr int kExitCodeInstallCancelled = 5;

struct TInstallStepResult {
  bool Succeeded = false;
  int ExitCode = 0;  // kExitCodeInstallFailed or kExitCodeInstallCancelled when it did not
};

// A failure is logged and shown, then rolled back through rollbackServices;
// nothing raises out of the step.
TInstallStepResult RunInstallStep(TInstallContext& context, TUndoServices& rollbackServices);

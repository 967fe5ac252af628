// The event protocol of the installer and uninstaller over TScriptRunner.
#include "setup/script/script_events.h"

#include "setup/foundation/errors.h"
#include "setup/foundation/exception_report.h"
#include "setup/foundation/log_file.h"
#include "setup/script/script_runner.h"

namespace {

std::function<void(std::exception_ptr)> g_display;

// Runs the call; an exception is logged with line and passed on.
template <typename Call>
auto Fatal(const char* line, Call call) {
  try {
    return call();
  } catch (...) {
    LogLine(line);
    throw;
  }
}

// Runs the call; an exception logs the line (if any) and is shown.
template <typename Call>
void Shown(const char* line, Call call) {
  try {
    call();
  } catch (...) {
    if (line) LogLine(line);
    ShowScriptException(std::current_exception());
  }
}

// A function whose answer decides whether a restart is needed.
void CallRestartQuestion(TScriptRunner* runner, const char* name, bool& restartNeeded) {
  if (!runner || !runner->FunctionExists(name)) return;
  const std::string event = name;
  if (restartNeeded) {
    LogLine("Not calling " + event + " because a restart has already been deemed necessary.");
    return;
  }
  const std::string failed = event + " raised an exception.";
  Shown(failed.c_str(), [&] {
    if (runner->RunBooleanFunction(name, {}, false, false)) {
      restartNeeded = true;
      LogLine("Will restart because " + event + " returned True.");
    }
  });
}

}  // namespace

void SetScriptExceptionDisplay(std::function<void(std::exception_ptr)> display) { g_display = std::move(display); }

void ShowScriptException(std::exception_ptr error) {
  if (g_display) {
    g_display(error);
  } else {
    ReportException(error, false);
  }
}

void CallInitializeSetup(TScriptRunner* runner) {
  if (!runner) return;
  bool go = Fatal("InitializeSetup raised an exception (fatal).",
                  [&] { return runner->RunBooleanFunction("InitializeSetup", {}, false, true); });
  if (!go) {
    LogLine("InitializeSetup returned False; aborting.");
    throw EAbort();
  }
}

bool ScriptDefinesCheckPassword(TScriptRunner* runner) { return runner && runner->FunctionExists("CheckPassword"); }

bool CallCheckPassword(TScriptRunner* runner, const std::string& password) {
  return runner && runner->RunBooleanFunction("CheckPassword", {password}, false, false);
}

void CallInitializeWizard(TScriptRunner* runner) {
  if (!runner) return;
  Fatal("InitializeWizard raised an exception (fatal).",
        [&] { runner->RunProcedure("InitializeWizard", {}, false); });
}

void CallCurPageChanged(TScriptRunner* runner, int32_t pageId) {
  if (!runner) return;
  Shown(nullptr, [&] { runner->RunProcedure("CurPageChanged", {pageId}, false); });
}

bool CallShouldSkipPage(TScriptRunner* runner, int32_t pageId) {
  bool skip = false;
  if (runner) Shown(nullptr, [&] { skip = runner->RunBooleanFunction("ShouldSkipPage", {pageId}, false, false); });
  return skip;
}

bool CallNextButtonClick(TScriptRunner* runner, int32_t pageId) {
  return !runner || runner->RunBooleanFunction("NextButtonClick", {pageId}, false, true);
}

bool CallBackButtonClick(TScriptRunner* runner, int32_t pageId) {
  return !runner || runner->RunBooleanFunction("BackButtonClick", {pageId}, false, true);
}

void CallCancelButtonClick(TScriptRunner* runner, int32_t pageId, bool& cancel, bool& confirm) {
  if (runner) runner->RunProcedure("CancelButtonClick", {pageId, &cancel, &confirm}, false);
}

bool CallUpdateReadyMemo(TScriptRunner* runner, const TReadyMemoSections& s, std::string& memoText) {
  if (!runner || !runner->FunctionExists("UpdateReadyMemo")) return false;
  Shown(nullptr, [&] {
    memoText = runner->RunStringFunction(
        "UpdateReadyMemo", {s.space, s.newLine, s.userInfo, s.folder, s.setupType, s.components, s.group, s.tasks},
        false, "");
  });
  return true;
}

void CallCurStepChanged(TScriptRunner* runner, int32_t step) {
  if (!runner) return;
  auto call = [&] { runner->RunProcedure("CurStepChanged", {step}, false); };
  if (step == 1) {
    Fatal("CurStepChanged raised an exception (fatal).", call);
  } else {
    Shown("CurStepChanged raised an exception.", call);
  }
}

void CallRegisterPreviousData(TScriptRunner* runner, int32_t uninstallKey) {
  if (!runner) return;
  Shown("RegisterPreviousData raised an exception.",
        [&] { runner->RunProcedure("RegisterPreviousData", {uninstallKey}, false); });
}

void CallNeedRestart(TScriptRunner* runner, bool& restartNeeded) {
  CallRestartQuestion(runner, "NeedRestart", restartNeeded);
}

int32_t CallGetCustomSetupExitCode(TScriptRunner* runner, int32_t exitCode) {
  if (!runner || exitCode != 0) return exitCode;
  int32_t result = exitCode;
  Shown("GetCustomSetupExitCode raised an exception.",
        [&] { result = runner->RunIntegerFunction("GetCustomSetupExitCode", {}, false, exitCode); });
  return result;
}

void CallDeinitializeSetup(TScriptRunner* runner) {
  if (!runner) return;
  Shown("DeinitializeSetup raised an exception.", [&] { runner->RunProcedure("DeinitializeSetup", {}, false); });
}

void CallInitializeUninstall(TScriptRunner* runner) {
  if (!runner) return;
  bool go = Fatal("InitializeUninstall raised an exception (fatal).",
                  [&] { return runner->RunBooleanFunction("InitializeUninstall", {}, false, true); });
  if (!go) {
    LogLine("InitializeUninstall returned False; aborting.");
    throw EAbort();
  }
}

void CallCurUninstallStepChanged(TScriptRunner* runner, int32_t step) {
  if (!runner) return;
  auto call = [&] { runner->RunProcedure("CurUninstallStepChanged", {step}, false); };
  if (step == 0 || step == 1) {
    Fatal("CurUninstallStepChanged raised an exception (fatal).", call);
  } else {
    Shown("CurUninstallStepChanged raised an exception.", call);
  }
}

void CallUninstallNeedRestart(TScriptRunner* runner, bool& restartNeeded) {
  CallRestartQuestion(runner, "UninstallNeedRestart", restartNeeded);
}

void CallDeinitializeUninstall(TScriptRunner* runner) {
  if (!runner) return;
  Shown("DeinitializeUninstall raised an exception.",
        [&] { runner->RunProcedure("DeinitializeUninstall", {}, false); });
}

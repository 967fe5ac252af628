// The script events as the installer's and uninstaller's drivers call them:
// parameters, the answer without the routine or the script, and the exception
// rule (fatal: logged, passed on; shown: logged, displayed, the flow goes on).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

class TScriptRunner;

// How a shown exception reaches the user; empty restores the default, the
// engine's exception report (an abort shows nothing).
void SetScriptExceptionDisplay(std::function<void(std::exception_ptr)> display);
void ShowScriptException(std::exception_ptr error);

// Installer. A false InitializeSetup logs "InitializeSetup returned False;
// aborting." and raises EAbort.
void CallInitializeSetup(TScriptRunner* runner);
bool ScriptDefinesCheckPassword(TScriptRunner* runner);
bool CallCheckPassword(TScriptRunner* runner, const std::string& password);  // exceptions pass
void CallInitializeWizard(TScriptRunner* runner);
void CallCurPageChanged(TScriptRunner* runner, int32_t pageId);
bool CallShouldSkipPage(TScriptRunner* runner, int32_t pageId);
bool CallNextButtonClick(TScriptRunner* runner, int32_t pageId);  // exceptions pass
bool CallBackButtonClick(TScriptRunner* runner, int32_t pageId);  // exceptions pass
void CallCancelButtonClick(TScriptRunner* runner, int32_t pageId, bool& cancel, bool& confirm);  // exceptions pass

struct TReadyMemoSections {
  std::string space, newLine, userInfo, folder, setupType, components, group, tasks;
};
// False when the script does not define UpdateReadyMemo; memoText is set only
// by a call that succeeded.
bool CallUpdateReadyMemo(TScriptRunner* runner, const TReadyMemoSections& sections, std::string& memoText);

// Step 1 is fatal, steps 2 and 3 are shown.
void CallCurStepChanged(TScriptRunner* runner, int32_t step);
void CallRegisterPreviousData(TScriptRunner* runner, int32_t uninstallKey);
// Only when defined; a restart already needed is logged and not asked about.
void CallNeedRestart(TScriptRunner* runner, bool& restartNeeded);
// The script's exit code when exitCode is 0, else exitCode unchanged.
int32_t CallGetCustomSetupExitCode(TScriptRunner* runner, int32_t exitCode);
void CallDeinitializeSetup(TScriptRunner* runner);

// Uninstaller. A false InitializeUninstall logs "InitializeUninstall returned
// False; aborting." and raises EAbort.
void CallInitializeUninstall(TScriptRunner* runner);
// Steps 0 and 1 are fatal, steps 2 and 3 are shown.
void CallCurUninstallStepChanged(TScriptRunner* runner, int32_t step);
void CallUninstallNeedRestart(TScriptRunner* runner, bool& restartNeeded);
void CallDeinitializeUninstall(TScriptRunner* runner);

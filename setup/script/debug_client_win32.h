// The script debugger's side of the debugger connection:
// notifications that may pause the engine, exceptions, evaluation requests,
// and the compiled code and debug data the debugger sends.
#pragma once

#include <cstdint>
#include <string>

#include "setup/script/script_runner.h"

class TScriptConstants;

// Entry kinds of the notifications.
enum class TDebugEntryKind : int32_t {
  Dir = 0, File, Icon, Ini, Registry, InstallDelete, UninstallDelete, Run, UninstallRun, Code
};

// Connects to the debugger window (instead of ConnectDebugger) so that the
// hidden window answers the debugger from the hello on: what the debugger
// sends while it handles the hello (compiled code, debug data) is kept.
void StartDebugClient(uint32_t debuggerWindow, bool uninstaller);
// Connected, and the debugger has not detached.
bool DebugClientActive();

// For the debugger's constant evaluations (0x800); may stay unset.
void SetDebugClientConstants(TScriptConstants* constants);

// 0x0B02 for an entry about to be processed; pauses while the debugger says.
void DebugNotifyEntry(TDebugEntryKind kind, int32_t index);
// The script hooks: stepped to (0x0B02), reached (0x0B03), exception at (0x0B04).
TDebugAnswer DebugNotifyStep(int32_t position);
TDebugAnswer DebugNotifyReached(int32_t position);
TDebugAnswer DebugNotifyException(const std::string& text, int32_t position);
// The uninstaller file the installation made ("" from the uninstaller's second
// phase), and the temporary folder made ("" once removed).
void DebugNotifyUninstallExe(const std::string& path);
void DebugNotifyTempDir(const std::string& path);

// Sets the runner's three debugger hooks to the notifications above.
void ConnectRunnerToDebugClient(TScriptRunner& runner);

// What the debugger sent (WM_COPYDATA 0x802 and 0x803); empty when nothing.
const std::string& DebuggerCompiledCode();
const std::string& DebuggerDebugData();

// The script engine of the installer and uninstaller: the language's VM with
// the host library it was compiled against, and external routines bound to
// DLLs (on Windows).
#pragma once

#include <memory>

#include "setup/foundation/system_memory.h"
#include "setup/script/script_engine.h"

class HostLibrary;

// The library and memory must outlive the engine; the VM takes its memory
// from memory. The debug data given to Load is the same script compiled with
// debug information; it replaces the code.
std::unique_ptr<TScriptEngine> CreateVmScriptEngine(const HostLibrary& library, SystemMemory& memory);

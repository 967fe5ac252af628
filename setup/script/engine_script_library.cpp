// The installation scripts' host library. The engine's own routines are
// added here as they are built, so that the builder and the engine never
// disagree about what a script may call.
#include "setup/script/engine_script_library.h"

#include "setup/script/language/host_library.h"
#include "setup/script/language/system_functions.h"

void AddEngineScriptLibrary(HostLibrary& library) { AddSystemFunctions(library); }

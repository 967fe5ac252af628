// Everything the Setup core asks of the system, as facets it is handed by
// reference: files, registry, INI files, shell, processes, clock and memory.
// Only the program's entry makes the real ones (real_system_api.h); tests
// hand in a fake that can fail any call.
#pragma once

#include "setup/foundation/system_clock.h"
#include "setup/foundation/system_files.h"
#include "setup/foundation/system_ini.h"
#include "setup/foundation/system_memory.h"
#include "setup/foundation/system_processes.h"
#include "setup/foundation/system_registry.h"
#include "setup/foundation/system_shell.h"

struct SystemApi {
  SystemFiles& files;
  SystemRegistry& registry;
  SystemIni& ini;
  SystemShell& shell;
  SystemProcesses& processes;
  SystemClock& clock;
  SystemMemory& memory;
};

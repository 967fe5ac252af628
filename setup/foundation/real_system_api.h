// The running system's facets, one set per process. For the program's entry
// and for glue that is itself tied to the platform; the core is handed its
// facets instead. Natively, files, clock and memory are real (POSIX), and
// the registry, INI files, shell and processes fail every call with error 1,
// reading an INI value, the environment, the names and the current folder
// excepted.
#pragma once

#include "setup/foundation/system_api.h"

SystemApi& RealSystemApi();

// Its parts, one file each per platform.
SystemFiles& RealSystemFiles();
SystemRegistry& RealSystemRegistry();
SystemIni& RealSystemIni();
SystemShell& RealSystemShell();
SystemProcesses& RealSystemProcesses();
SystemClock& RealSystemClock();

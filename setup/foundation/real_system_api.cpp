// The one set of the running system's facets.
#include "setup/foundation/real_system_api.h"

SystemApi& RealSystemApi() {
  static HeapMemory memory;
  static SystemApi api{RealSystemFiles(),     RealSystemRegistry(), RealSystemIni(), RealSystemShell(),
                       RealSystemProcesses(), RealSystemClock(),    memory};
  return api;
}

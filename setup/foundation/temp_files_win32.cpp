// The user's temporary folder as the system names it.
#include <windows.h>

#include "setup/foundation/real_system_api.h"
#include "setup/foundation/temp_files.h"

std::string GetTempDir() {
  const bool isNT = (GetVersion() & 0x80000000u) == 0;
  return GetTempDirOf(RealSystemFiles(), RealSystemProcesses(), isNT);
}

// The system side of the uninstall log: whether an application mutex named in
// the log exists.
#include <windows.h>

#include "setup/uninstall/uninstall_log_win32.h"

bool SystemMutexExists(const std::string& name) {
  const HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}

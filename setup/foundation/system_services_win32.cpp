// Restarting Windows and asking Windows file protection.
#include <windows.h>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/file_ops_win32.h"
#include "setup/foundation/pending_renames_win32.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_services.h"
#include "setup/foundation/system_services_win32.h"
#include "setup/foundation/system_text.h"

void RestartComputer() {
  RestartComputerWith(RealSystemProcesses(), [](const std::u16string& text, const std::u16string& caption) {
    MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
  });
}

bool IsProtectedSystemFile(bool redirectionOff, const std::string& file) {
  static const TSfcIsFileProtected isProtected = [] {
    // From the system folder only: a copy beside the program must not answer.
    HMODULE sfc = LoadLibraryA((GetSystemDir() + "\\sfc.dll").c_str());
    return sfc == nullptr ? nullptr
                          : reinterpret_cast<TSfcIsFileProtected>(
                                reinterpret_cast<void*>(GetProcAddress(sfc, "SfcIsFileProtected")));
  }();
  return IsProtectedSystemFileAsking(isProtected, redirectionOff, file);
}

bool IsProtectedSystemFileAsking(TSfcIsFileProtected sfcIsFileProtected, bool redirectionOff,
                                 const std::string& file) {
  if (sfcIsFileProtected == nullptr || file.empty()) return false;
  std::string path = ExpandFileName(file);
  if (!redirectionOff) path = MapSystemFolder(path);
  const std::u16string wide = AnsiToUtf16(path);
  // Cutting a longer path would ask about another file.
  if (wide.size() > 4095) return false;
  return sfcIsFileProtected(nullptr, reinterpret_cast<LPCWSTR>(wide.c_str())) != FALSE;
}

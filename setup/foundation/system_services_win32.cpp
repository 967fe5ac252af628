// Restarting Windows, asking Windows file protection, and free disk space.
#include <windows.h>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/file_ops_win32.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/pending_renames.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/redirection.h"
#include "setup/foundation/system_services.h"
#include "setup/foundation/system_text.h"

namespace {

// "C:\" or "\\server\share\" of a path; a path with neither as it is.
std::string driveRoot(const std::string& path) {
  const std::string drive = PathExtractDrive(path, SystemLeadBytes());
  return AddPathSeparator(drive.empty() ? path : drive);
}

using GetDiskFreeSpaceExFunc = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
}  // namespace

void RestartComputer() {
  SystemProcesses& processes = RealSystemProcesses();
  RestartComputerWith(TRestartSteps{
      [&] { return processes.EnableShutdownPrivilege(); },
      [&] { return processes.RequestRestart(); },
      [](const std::u16string& text, const std::u16string& caption) {
        MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                    MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
      },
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

bool GetSpaceOnDisk(bool redirectionOff, const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes) {
  static const GetDiskFreeSpaceExFunc getDiskFreeSpaceEx = reinterpret_cast<GetDiskFreeSpaceExFunc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetDiskFreeSpaceExA")));
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  if (getDiskFreeSpaceEx != nullptr) {
    ULARGE_INTEGER freeAvailable, total, totalFree;
    if (!getDiskFreeSpaceEx(AddPathSeparator(path).c_str(), &freeAvailable, &total, &totalFree)) return false;
    freeBytes = freeAvailable.QuadPart;
    totalBytes = total.QuadPart;
    return true;
  }
  DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
  if (!GetDiskFreeSpaceA(driveRoot(path).c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                         &totalClusters)) {
    return false;
  }
  const uint64_t clusterSize = uint64_t(sectorsPerCluster) * bytesPerSector;
  freeBytes = clusterSize * freeClusters;
  totalBytes = clusterSize * totalClusters;
  return true;
}

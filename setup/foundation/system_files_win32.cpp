// The files facet on Win32: the path calls are file_ops_win32.cpp's, the
// open files are handles from CreateFileA.
#include <windows.h>

#include "setup/foundation/file_modes_win32.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/file_ops_files.h"
#include "setup/foundation/file_ops_win32.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/redirection.h"
#include "setup/foundation/system_text.h"

namespace {

using GetDiskFreeSpaceExFunc = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// "C:\" or "\\server\share\" of a path; a path with neither as it is.
std::string driveRoot(const std::string& path) {
  const std::string drive = PathExtractDrive(path, SystemLeadBytes());
  return AddPathSeparator(drive.empty() ? path : drive);
}

HANDLE handleOf(SystemFileHandle file) { return reinterpret_cast<HANDLE>(file); }

class Win32Files final : public TFileOpsFiles {
 public:
  uint32_t LastError() override { return GetLastError(); }

  std::string ShortName(bool redirectionOff, const std::string& name) override {
    return GetShortNameRedir(redirectionOff, name);
  }
  bool VersionNumbers(bool redirectionOff, const std::string& file, uint32_t& versionMS,
                      uint32_t& versionLS) override {
    return GetVersionNumbersRedir(redirectionOff, file, versionMS, versionLS);
  }
  bool DiskSpace(bool redirectionOff, const std::string& path, uint64_t& freeBytes,
                 uint64_t& totalBytes) override {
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
  bool Replace(bool redirectionOff, const std::string& from, const std::string& to) override {
    return MoveFileExRedir(redirectionOff, from, to.c_str(), kMoveFileReplaceExisting);
  }
  bool LastWriteTime(bool redirectionOff, const std::string& name, uint64_t& fileTime) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    {
      TRedirectionScope scope(redirectionOff);
      if (scope.Failed()) return false;
      if (!GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data)) return false;
    }
    fileTime = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    return true;
  }
  bool SetLastWriteTime(bool redirectionOff, const std::string& name, uint64_t fileTime) override {
    HANDLE handle;
    {
      TRedirectionScope scope(redirectionOff);
      if (scope.Failed()) return false;
      handle = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) return false;
    const FILETIME time{DWORD(fileTime), DWORD(fileTime >> 32)};
    const bool set = SetFileTime(handle, nullptr, nullptr, &time) != 0;
    const DWORD error = GetLastError();
    CloseHandle(handle);
    SetLastError(error);
    return set;
  }
  std::string WindowsFolder() override { return GetWinDir(); }
  std::string SystemFolder() override { return GetSystemDir(); }

  std::string SysWow64Folder() override {
    using Function = UINT(WINAPI*)(LPSTR, UINT);
    const auto function = reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetSystemWow64DirectoryA")));
    if (function == nullptr) return {};
    char path[MAX_PATH];
    const UINT n = function(path, sizeof path);
    if (n == 0 || n >= sizeof path) return {};
    return RemovePathSeparator(std::string(path, n));
  }

  bool Open(bool redirectionOff, const std::string& name, FileCreateDisposition disposition, FileAccess access,
            FileSharing sharing, SystemFileHandle& file) override {
    TRedirectionScope redirection(redirectionOff);
    if (redirection.Failed()) return false;
    const HANDLE handle = CreateFileA(name.c_str(), DesiredAccessOf(access), ShareModeOf(sharing), nullptr,
                                      CreationDispositionOf(disposition), FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    file = reinterpret_cast<SystemFileHandle>(handle);
    return true;
  }

  bool Read(SystemFileHandle file, void* buffer, uint32_t count, uint32_t& done) override {
    DWORD got = 0;
    if (!ReadFile(handleOf(file), buffer, count, &got, nullptr)) {
      const DWORD error = GetLastError();
      // The writer of a pipe has closed its end: that is the pipe's end of file.
      if (error != ERROR_BROKEN_PIPE || GetFileType(handleOf(file)) == FILE_TYPE_DISK) return false;
      got = 0;
    }
    done = got;
    return true;
  }

  bool Write(SystemFileHandle file, const void* buffer, uint32_t count, uint32_t& done) override {
    DWORD put = 0;
    if (!WriteFile(handleOf(file), buffer, count, &put, nullptr)) return false;
    done = put;
    return true;
  }

  bool Seek(SystemFileHandle file, int64_t offset, FileSeekOrigin origin, uint64_t& position) override {
    const DWORD method = origin == FileSeekOrigin::Begin     ? FILE_BEGIN
                         : origin == FileSeekOrigin::Current ? FILE_CURRENT
                                                             : FILE_END;
    LARGE_INTEGER to{}, at{};
    to.QuadPart = offset;
    if (!SetFilePointerEx(handleOf(file), to, &at, method)) return false;
    position = static_cast<uint64_t>(at.QuadPart);
    return true;
  }

  bool Size(SystemFileHandle file, uint64_t& size) override {
    LARGE_INTEGER bytes{};
    if (!GetFileSizeEx(handleOf(file), &bytes)) return false;
    size = static_cast<uint64_t>(bytes.QuadPart);
    return true;
  }

  bool Truncate(SystemFileHandle file) override { return SetEndOfFile(handleOf(file)) != FALSE; }
  bool Flush(SystemFileHandle file) override { return FlushFileBuffers(handleOf(file)) != FALSE; }
  void Close(SystemFileHandle file) override {
    if (file != 0) CloseHandle(handleOf(file));
  }
};

}  // namespace

SystemFiles& RealSystemFiles() {
  static Win32Files files;
  return files;
}

// The redirection-aware file operations as thin wrappers of the ANSI calls.
#include <windows.h>

#include <vector>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/file_ops_win32.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/redirection.h"
#include "setup/foundation/system_text.h"

uint32_t LastErrorCode() { return GetLastError(); }
void SetLastErrorCode(uint32_t code) { SetLastError(code); }

char PathSeparator() { return '\\'; }

std::string AddPathSeparator(const std::string& path) {
  if (path.empty()) return "\\";
  return AddBackslash(path, SystemLeadBytes());
}

std::string RemovePathSeparator(const std::string& path) { return RemoveBackslash(path, SystemLeadBytes()); }

std::string ExpandFileName(const std::string& name) {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    char* filePart = nullptr;
    const DWORD n = GetFullPathNameA(name.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), &filePart);
    if (n == 0) return name;
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(n + 1);
  }
}

std::string GetWinDir() {
  char buffer[MAX_PATH];
  const UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

std::string GetSystemDir() {
  char buffer[MAX_PATH];
  const UINT n = GetSystemDirectoryA(buffer, sizeof buffer);
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

bool CreateDirectoryRedir(bool redirectionOff, const std::string& dir) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  return CreateDirectoryA(dir.c_str(), nullptr) != FALSE;
}

bool CopyFileRedir(bool redirectionOff, const std::string& existingFile, const std::string& newFile,
                   bool failIfExists) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  return CopyFileA(existingFile.c_str(), newFile.c_str(), failIfExists) != FALSE;
}

bool DeleteFileRedir(bool redirectionOff, const std::string& file) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  return DeleteFileA(file.c_str()) != FALSE;
}

uint32_t GetFileAttributesRedir(bool redirectionOff, const std::string& name) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return kInvalidFileAttributes;
  return GetFileAttributesA(name.c_str());
}

bool DirExistsRedir(bool redirectionOff, const std::string& dir) {
  const uint32_t attributes = GetFileAttributesRedir(redirectionOff, dir);
  return attributes != kInvalidFileAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileOrDirExistsRedir(bool redirectionOff, const std::string& name) {
  return GetFileAttributesRedir(redirectionOff, name) != kInvalidFileAttributes;
}

bool FileExistsRedir(bool redirectionOff, const std::string& file) {
  const uint32_t attributes = GetFileAttributesRedir(redirectionOff, file);
  return attributes != kInvalidFileAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirExistsAndIsNotReparsePointRedir(bool redirectionOff, const std::string& dir) {
  const uint32_t attributes = GetFileAttributesRedir(redirectionOff, dir);
  return attributes != kInvalidFileAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool SetFileAttributesRedir(bool redirectionOff, const std::string& name, uint32_t attributes) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  return SetFileAttributesA(name.c_str(), attributes) != FALSE;
}

bool MoveFileRedir(bool redirectionOff, const std::string& existingFile, const std::string& newFile) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  return MoveFileA(existingFile.c_str(), newFile.c_str()) != FALSE;
}

bool MoveFileExRedir(bool redirectionOff, const std::string& existingFile, const char* newFile, uint32_t flags) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  return MoveFileExA(existingFile.c_str(), newFile, flags) != FALSE;
}

bool RemoveDirectoryRedir(bool redirectionOff, const std::string& dir) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  return RemoveDirectoryA(dir.c_str()) != FALSE;
}

namespace {
HANDLE findFirstFileRedir(bool redirectionOff, const std::string& pattern, WIN32_FIND_DATAA* data) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return INVALID_HANDLE_VALUE;
  return FindFirstFileA(pattern.c_str(), data);
}
}  // namespace

bool FindFilesRedir(bool redirectionOff, const std::string& pattern,
                    const std::function<bool(const FoundFile&)>& each) {
  WIN32_FIND_DATAA data;
  HANDLE handle = findFirstFileRedir(redirectionOff, pattern, &data);
  if (handle == INVALID_HANDLE_VALUE) {
    // An empty result is an answer, not a failed search.
    return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_NO_MORE_FILES;
  }
  bool more = true;
  while (more) {
    const uint64_t size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (!each(FoundFile{data.cFileName, data.dwFileAttributes, size})) break;
    more = FindNextFileA(handle, &data) != FALSE;
  }
  const DWORD error = GetLastError();
  FindClose(handle);
  SetLastError(error);
  return true;
}

std::string GetShortNameRedir(bool redirectionOff, const std::string& name) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return name;
  char buffer[MAX_PATH];
  const DWORD n = GetShortPathNameA(name.c_str(), buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) return name;
  return std::string(buffer, n);
}

bool GetVersionNumbersRedir(bool redirectionOff, const std::string& file, uint32_t& versionMS,
                            uint32_t& versionLS) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
  if (size == 0) return false;
  std::vector<char> info(size);
  if (!GetFileVersionInfoA(file.c_str(), 0, size, info.data())) return false;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  if (!VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) || fixed == nullptr ||
      fixedSize < sizeof(VS_FIXEDFILEINFO)) {
    return false;
  }
  versionMS = fixed->dwFileVersionMS;
  versionLS = fixed->dwFileVersionLS;
  return true;
}

// The files facet on Win32: the path calls are file_ops_win32.cpp's, the
// open files are handles from CreateFileA.
#include <windows.h>

#include "setup/foundation/file_modes_win32.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/file_ops_files.h"
#include "setup/foundation/file_ops_win32.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/redirection.h"

namespace {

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
  std::string WindowsFolder() override { return GetWinDir(); }
  std::string SystemFolder() override { return GetSystemDir(); }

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

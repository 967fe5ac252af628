// Win32 paths, clock and files for the host. Paths are ANSI; every buffer is
// sized from what the system says it needs, so long paths are never cut.
#include "host/bridge/win32_system_win32.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

// Wraps Win32 file handles as output and input objects and supplies the host's paths, clock and
// file operations. OpenOutput and OpenInput return null when the file cannot be opened; otherwise
// the returned object owns the handle. A writer has to call Close to learn whether its data
// arrived, since the destructor closes the handle without flushing or reporting. RenameReplacing
// and CopyAttributes let a freshly written file take the place of an older one.
class Win32Output : public OutputFile {
 public:
  Win32Output(HANDLE handle, bool flushOnClose) : handle_(handle), flushOnClose_(flushOnClose) {}
  ~Win32Output() override {
    // Close leaves the invalid value behind, so a handle is not closed twice.
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      // Pieces of at most 1 MiB keep the size within a DWORD: 2.5 MiB goes out as 1, 1 and 0.5.
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 20));
      DWORD written = 0;
      // A short write counts as failure; pieces written before it stay in the file.
      if (!WriteFile(handle_, bytes.data(), chunk, &written, nullptr) || written != chunk)
        return false;
      bytes.remove_prefix(chunk);
    }
    return true;
  }
  bool Close() override {
    // A file that is about to replace another must be on the disk first.
    bool ok = !flushOnClose_ || FlushFileBuffers(handle_);
    // CloseHandle stands first so that it runs even when the flush failed; either failure makes
    // the result false.
    ok = CloseHandle(handle_) && ok;
    handle_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE handle_;
  bool flushOnClose_;
};

class Win32Input : public InputFile {
 public:
  explicit Win32Input(HANDLE handle) : handle_(handle) {}
  ~Win32Input() override { CloseHandle(handle_); }
  std::ptrdiff_t Read(char* buffer, std::size_t size) override {
    DWORD got = 0;
    // One call returns at most 1 MiB, so callers must go on reading until they get 0, the end of
    // the file.
    DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1 << 20));
    if (!ReadFile(handle_, buffer, want, &got, nullptr)) return -1;
    return static_cast<std::ptrdiff_t>(got);
  }

 private:
  HANDLE handle_;
};

std::wstring AnsiToWide(const std::string& text) {
  if (text.empty()) return {};
  // The length is passed explicitly, so n counts no terminator and the string gets exactly the
  // converted characters.
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string WideToAnsi(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

}  // namespace

std::string Win32SystemBase::ExecutablePath() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A full buffer means the path was cut, so the size doubles from 260 to 520, 1040 and so on
    // until it fits.
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

std::string Win32SystemBase::TemporaryFolder() {
  DWORD needed = GetTempPathA(0, nullptr);
  if (needed == 0) return {};
  std::vector<char> buffer(needed + 1);
  DWORD n = GetTempPathA(static_cast<DWORD>(buffer.size()), buffer.data());
  // The first call's size includes the terminator, the second's result does not; a result that no
  // longer fits is treated as failure.
  if (n == 0 || n >= buffer.size()) return {};
  return std::string(buffer.data(), n);
}

// The ANSI call stops at MAX_PATH; the wide one does not.
std::string Win32SystemBase::FullPath(const std::string& path) {
  std::wstring wide = AnsiToWide(path);
  DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  // When the system cannot resolve the path, the caller gets it back as it was given.
  if (needed == 0) return path;
  std::vector<wchar_t> buffer(needed + 1);
  DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (n == 0 || n >= buffer.size()) return path;
  return WideToAnsi(std::wstring(buffer.data(), n));
}

LocalTime Win32SystemBase::Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wHour, t.wMinute, t.wSecond};
}

std::unique_ptr<OutputFile> Win32SystemBase::OpenOutput(const std::string& path, OutputMode mode) {
  // kCreateNew fails if the file exists, kOverwrite fails if it does not, and append opens it or
  // creates it.
  DWORD disposition = mode == OutputMode::kCreateNew   ? CREATE_NEW
                      : mode == OutputMode::kOverwrite ? TRUNCATE_EXISTING
                                                       : OPEN_ALWAYS;
  // Share mode 0 keeps everyone else from opening the file until this handle is closed.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  if (mode == OutputMode::kAppend) {
    LARGE_INTEGER zero{};
    // OPEN_ALWAYS starts at the beginning of the file; without this move, new text would overwrite
    // the old.
    if (!SetFilePointerEx(handle, zero, nullptr, FILE_END)) {
      CloseHandle(handle);
      return nullptr;
    }
  }
  // Only the activity log may be left to the system's cache.
  return std::make_unique<Win32Output>(handle, mode != OutputMode::kAppend);
}

std::unique_ptr<InputFile> Win32SystemBase::OpenInput(const std::string& path) {
  // Other readers may have the file open at the same time; a handle open for writing makes this
  // fail.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32Input>(handle);
}

bool Win32SystemBase::RenameReplacing(const std::string& from, const std::string& to) {
  // A read-only file or a folder is never replaced; not every system's move
  // refuses that by itself.
  DWORD attributes = GetFileAttributesA(to.c_str());
  // A target that does not exist yet passes this test, and the move simply creates it.
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    return false;
  // Write-through returns only once the move is on the disk. No copying is allowed, so both paths
  // must be on the same volume.
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool Win32SystemBase::RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()); }

bool Win32SystemBase::CopyAttributes(const std::string& from, const std::string& to) {
  DWORD attributes = GetFileAttributesA(from.c_str());
  // Both files must exist already, so this belongs after the new file is written and before the
  // old one is replaced.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      GetFileAttributesA(to.c_str()) == INVALID_FILE_ATTRIBUTES)
    return false;
  // Read-only would keep the fresh file from replacing anything; the archive
  // bit says "changed since the last backup", which new contents always are.
  attributes &= FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                FILE_ATTRIBUTE_TEMPORARY;
  // A hidden, read-only source gives hidden plus archive; the target's former attributes are not
  // merged in.
  return SetFileAttributesA(to.c_str(), attributes | FILE_ATTRIBUTE_ARCHIVE);
}

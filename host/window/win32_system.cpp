// Win32 calls behind the bridge's system interface. Paths are ANSI, as the
// program keeps them; buffers grow to what the system asks for, so no path
// is cut short.
#include "host/window/win32_system.h"

#include <commdlg.h>

#include <vector>

namespace {

class Win32OutputFile : public OutputFile {
 public:
  explicit Win32OutputFile(HANDLE file) : file_(file) {}
  ~Win32OutputFile() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD chunk = bytes.size() > 0x100000 ? 0x100000 : static_cast<DWORD>(bytes.size());
      DWORD written = 0;
      if (!WriteFile(file_, bytes.data(), chunk, &written, nullptr) || written != chunk) {
        failed_ = true;
        return false;
      }
      bytes.remove_prefix(chunk);
    }
    return true;
  }
  bool Close() override {
    bool closed = CloseHandle(file_) != 0;
    file_ = INVALID_HANDLE_VALUE;
    return closed && !failed_;
  }

 private:
  HANDLE file_;
  bool failed_ = false;
};

class Win32InputFile : public InputFile {
 public:
  explicit Win32InputFile(HANDLE file) : file_(file) {}
  ~Win32InputFile() override { CloseHandle(file_); }
  std::ptrdiff_t Read(char* buffer, std::size_t size) override {
    DWORD chunk = size > 0x100000 ? 0x100000 : static_cast<DWORD>(size);
    DWORD read = 0;
    if (!ReadFile(file_, buffer, chunk, &read, nullptr)) return -1;
    return static_cast<std::ptrdiff_t>(read);
  }

 private:
  HANDLE file_;
};

}  // namespace

std::string Win32System::ExecutablePath() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

std::string Win32System::TemporaryFolder() {
  char buffer[MAX_PATH + 2];
  DWORD length = GetTempPathA(sizeof buffer, buffer);
  if (length == 0 || length >= sizeof buffer) return {};
  return std::string(buffer, length);
}

std::string Win32System::FullPath(const std::string& path) {
  DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::vector<char> buffer(needed);
  DWORD length = GetFullPathNameA(path.c_str(), needed, buffer.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  return std::string(buffer.data(), length);
}

LocalTime Win32System::Now() {
  SYSTEMTIME time;
  GetLocalTime(&time);
  return {time.wHour, time.wMinute, time.wSecond};
}

std::unique_ptr<OutputFile> Win32System::OpenOutput(const std::string& path, OutputMode mode) {
  DWORD disposition = mode == OutputMode::kCreateNew ? CREATE_NEW : OPEN_ALWAYS;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  if (mode == OutputMode::kAppend && SetFilePointer(file, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    CloseHandle(file);
    return nullptr;
  }
  return std::make_unique<Win32OutputFile>(file);
}

std::unique_ptr<InputFile> Win32System::OpenInput(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32InputFile>(file);
}

bool Win32System::RenameReplacing(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool Win32System::RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

std::optional<std::string> Win32System::ChooseFile(const FileDialogOptions& options, bool save) {
  std::string filter = options.filter;
  for (char& c : filter)
    if (c == '|') c = '\0';
  filter.push_back('\0');
  // Room for the longest path the system knows.
  std::vector<char> name(32768, '\0');
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_();
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrDefExt = options.defaultExtension.empty() ? nullptr : options.defaultExtension.c_str();
  // The dialogs would otherwise leave the process in the chosen folder.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                 (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  BOOL chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
  if (!chosen) return std::nullopt;
  return std::string(name.data());
}

std::optional<std::string> Win32System::ChooseFileToOpen(const FileDialogOptions& options) {
  return ChooseFile(options, false);
}

std::optional<std::string> Win32System::ChooseFileToSave(const FileDialogOptions& options) {
  return ChooseFile(options, true);
}

std::string Win32System::ApplicationName() {
  std::string path = ExecutablePath();
  size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

void Win32System::ShowMessage(const std::string& text) {
  MessageBoxA(owner_(), text.c_str(), ApplicationName().c_str(), MB_OK);
}

// Win32 folders, copies, listings and hidden child processes for the host's
// package and media commands.
#include <windows.h>

#include <ctime>
#include <vector>

#include "host/bridge/win32_system_win32.h"

namespace {

// Gives the host its folder, copy, move and listing calls and starts child processes without a
// console window. RunHidden passes the new process handle to a Win32Process, which waits on it,
// can end the process, reads its exit code and closes the handle when destroyed. Destroying the
// object does not end the process. Failures come back as false, an empty result, kMissing or a
// null pointer.
class Win32Process : public HostProcess {
 public:
  explicit Win32Process(HANDLE handle) : handle_(handle) {}
  ~Win32Process() override { CloseHandle(handle_); }
  void Wait() override { WaitForSingleObject(handle_, INFINITE); }
  bool WaitFor(int milliseconds) override {
    return WaitForSingleObject(handle_, static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0;
  }
  bool Terminate(int exitCode) override {
    // A zero timeout only tests the state; a process that has already ended keeps its own exit
    // code and gives false.
    if (WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0) return false;
    return TerminateProcess(handle_, static_cast<UINT>(exitCode));
  }
  int ExitCode() override {
    DWORD code = 0;
    // While the process still runs, Windows reports STILL_ACTIVE here, so wait for the end before
    // relying on the code.
    if (!GetExitCodeProcess(handle_, &code)) return -1;
    return static_cast<int>(code);
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::string Win32SystemBase::CurrentFolder() {
  DWORD needed = GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return {};
  std::vector<char> buffer(needed + 1);
  DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
  // On success n excludes the terminator; n at or above the buffer size means the folder's path
  // grew between the two calls.
  if (n == 0 || n >= buffer.size()) return {};
  return std::string(buffer.data(), n);
}

bool Win32SystemBase::SetCurrentFolder(const std::string& path) {
  return SetCurrentDirectoryA(path.c_str());
}

PathKind Win32SystemBase::KindOf(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  // Any failed query counts as missing, not just an absent file.
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kFolder : PathKind::kFile;
}

bool Win32SystemBase::CreateFolder(const std::string& path) {
  return CreateDirectoryA(path.c_str(), nullptr);
}

bool Win32SystemBase::RemoveFolder(const std::string& path) {
  return RemoveDirectoryA(path.c_str());
}

bool Win32SystemBase::CopyFileReplacing(const std::string& from, const std::string& to) {
  // FALSE turns off "fail if it exists", so an existing target is overwritten.
  return CopyFileA(from.c_str(), to.c_str(), FALSE);
}

bool Win32SystemBase::MoveFileKeeping(const std::string& from, const std::string& to) {
  // Without the replace flag an existing target makes the move fail; the copy flag lets it cross
  // to another volume.
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED);
}

std::vector<FoundFile> Win32SystemBase::FindFiles(const std::string& pattern) {
  std::vector<FoundFile> found;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  // No match and a failed search both give an empty list.
  if (find == INVALID_HANDLE_VALUE) return found;
  do {
    std::string name = data.cFileName;
    // In a do-while loop, continue goes on to the condition, so the search still advances.
    if (name == "." || name == "..") continue;
    found.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return found;
}

long long Win32SystemBase::SecondsSince1970() { return static_cast<long long>(std::time(nullptr)); }

std::unique_ptr<HostProcess> Win32SystemBase::RunHidden(const std::string& commandLine) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcess may write into the command line.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  // With no application name given, Windows takes the program from the start of the command line.
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process))
    return nullptr;
  // Only the process handle is needed from here on; Win32Process owns it.
  CloseHandle(process.hThread);
  return std::make_unique<Win32Process>(process.hProcess);
}

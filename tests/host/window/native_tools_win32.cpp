// Native programs beside Wine: paths through wine_get_unix_file_name, scripts
// that report their status through a file moved into place when complete.
#include "tests/host/window/native_tools_win32.h"

#include <windows.h>

#include <vector>

#include "tests/common/test_paths.h"

std::string UnixPath(const std::string& windowsPath) {
  using Convert = char*(CDECL*)(const WCHAR*);
  auto convert = reinterpret_cast<Convert>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (convert == nullptr) return {};
  // Test paths are ANSI and may hold letters outside ASCII.
  int n = MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(), n);
  char* unix = convert(wide.c_str());
  if (unix == nullptr) return {};
  std::string result = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

std::string ShellQuoted(const std::string& unixPath) { return "'" + unixPath + "'"; }

namespace {

// The scripts' own files lie where the path is plain ASCII: the Unix path of
// the script goes on an ANSI command line, which would mangle the UTF-8 of a
// folder such as "Tesvel \xDCberall".
const std::string& ScriptFolder() {
  static const ScratchDir folder;
  return folder.path();
}

}  // namespace

NativeRun RunNative(const std::string& script) {
  static int runs = 0;
  std::string name = ScriptFolder() + "\\native" + std::to_string(++runs);
  std::string status = UnixPath(name + ".status"), output = UnixPath(name + ".out");
  WriteWholeFile(name + ".sh", "(\n" + script + "\n) >'" + output + "' 2>&1\necho $? >'" + status +
                                   ".part'\nmv '" + status + ".part' '" + status + "'\n");
  std::string commandLine = "Z:\\bin\\sh \"" + UnixPath(name + ".sh") + "\"";
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  NativeRun run;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return run;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (DWORD start = GetTickCount(); GetTickCount() - start < 120000; Sleep(50)) {
    if (GetFileAttributesA((name + ".status").c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    run.status = std::stoi(ReadWholeFile(name + ".status"));
    run.output = ReadWholeFile(name + ".out");
    break;
  }
  return run;
}

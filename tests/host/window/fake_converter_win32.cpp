// A stand-in media converter for the conversion tests, copied in as
// Support\ffmpeg.exe. It logs its command line to converter.log beside it,
// then does what its input file (the argument after -i) says, one setting a
// line: "delay MS" (wait first), "output yes" (write "FLV stand-in" to its
// last argument), "exit N". It logs "end" just before it exits, so a
// terminated run shows no "end".
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>

namespace {

std::string Beside(const std::string& name) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.rfind('\\') + 1) + name;
}

std::string Read(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

void Write(const std::string& path, const std::string& bytes, bool append) {
  HANDLE file = CreateFileA(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            append ? OPEN_ALWAYS : CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// The value after "key " on its own line of the behaviour text.
std::string Setting(const std::string& text, const std::string& key) {
  size_t at = 0;
  while ((at = text.find(key + " ", at)) != std::string::npos) {
    if (at == 0 || text[at - 1] == '\n') {
      size_t start = at + key.size() + 1, end = text.find_first_of("\r\n", start);
      return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    at += key.size();
  }
  return {};
}

}  // namespace

std::string Ansi(const wchar_t* text) {
  char buffer[MAX_PATH * 2];
  WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
  return buffer;
}

int main() {
  Write(Beside("converter.log"), std::string("start ") + GetCommandLineA() + "\n", true);
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string input, output;
  for (int i = 1; arguments != nullptr && i < count; ++i) {
    if (lstrcmpW(arguments[i], L"-i") == 0 && i + 1 < count) input = Ansi(arguments[i + 1]);
    if (i == count - 1) output = Ansi(arguments[i]);
  }
  LocalFree(arguments);
  std::string behaviour = input.empty() ? std::string() : Read(input);
  int delay = std::atoi(Setting(behaviour, "delay").c_str());
  if (delay > 0) Sleep(static_cast<DWORD>(delay));
  if (Setting(behaviour, "output") == "yes" && !output.empty()) Write(output, "FLV stand-in", false);
  Write(Beside("converter.log"), "end\n", true);
  return std::atoi(Setting(behaviour, "exit").c_str());
}

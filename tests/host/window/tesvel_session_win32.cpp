// Starting Tesvel.exe with the test movie control and reading its trace.
#include "tests/host/window/tesvel_session_win32.h"

#include <algorithm>
#include <stdexcept>

#include "tools/testdriver/gui_driver_win32.h"

// Gives each session its own copy of the built program, starts it with the scenario and trace
// paths in its environment, and follows the run by reading the trace file again and again. The
// constructor lays out the folders and writes the scenario, which can still be replaced before
// Start. The wait methods poll the trace until a line appears often enough, and the other helpers
// cut out the lines a test compares.
std::string BuiltTesvelExe() { return BuildDir() + "\\host\\window\\Tesvel.exe"; }

std::wstring WidePath(const std::string& ansiPath) {
  // The first call only measures. The length is passed explicitly, so no terminating null is
  // counted, and empty or unconvertible input ends as an empty string.
  int n = MultiByteToWideChar(CP_ACP, 0, ansiPath.data(), static_cast<int>(ansiPath.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_ACP, 0, ansiPath.data(), static_cast<int>(ansiPath.size()), wide.data(), n);
  return wide;
}

namespace {

// "Tesvel Überall" in the ANSI code page; a code page without the letter
// would turn it into another name, which the test must not take for it.
std::string InstallationName() {
  const wchar_t wide[] = L"Tesvel \u00DCberall";
  char ansi[64];
  BOOL lost = FALSE;
  // The length -1 converts the terminating null as well, so the buffer can be returned as a C
  // string.
  int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, sizeof ansi, nullptr, &lost);
  if (n <= 0 || lost) throw std::runtime_error("the ANSI code page has no U with diaeresis");
  return ansi;
}

}  // namespace

TesvelSession::TesvelSession(const std::string& scenario) {
  const std::string programFiles = dir_.file("Program Files (x86)");
  programFolder_ = programFiles + "\\" + InstallationName();
  // CreateDirectoryA makes only the last folder of a path, so the parent comes first. A folder
  // that already exists counts as a failure too.
  if (!CreateDirectoryA(programFiles.c_str(), nullptr) || !CreateDirectoryA(programFolder_.c_str(), nullptr))
    throw std::runtime_error("cannot create " + programFolder_);
  program_ = file("Tesvel.exe");
  if (!CopyFileA(BuiltTesvelExe().c_str(), program_.c_str(), FALSE))
    throw std::runtime_error("cannot copy " + BuiltTesvelExe());
  scenario_ = dir_.file("scenario.txt");
  trace_ = dir_.file("movie.trace");
  WriteWholeFile(scenario_, scenario);
}

void TesvelSession::SetScenario(const std::string& scenario) { WriteWholeFile(scenario_, scenario); }

void TesvelSession::Start(const std::string& arguments, const std::string& workingDir) {
  // The control reads these from the environment the program inherits.
  SetEnvironmentVariableA("ZELK_MOVIE_SCENARIO", scenario_.c_str());
  // Set in the test's own process, so the values stay until the next Start overwrites them.
  SetEnvironmentVariableA("ZELK_MOVIE_TRACE", trace_.c_str());
  ProcessOptions options;
  options.workingDir = workingDir.empty() ? programFolder_ : workingDir;
  // The program's path contains spaces and needs the quotes. Arguments are appended as they stand,
  // so callers quote their own.
  std::string commandLine = "\"" + program_ + "\"" + (arguments.empty() ? "" : " " + arguments);
  process_.emplace(StartCommandLine(commandLine, options));
}

std::vector<std::string> TesvelSession::Trace() const {
  std::vector<std::string> lines;
  // The control may still be writing, so every kind of sharing is allowed; otherwise the open
  // could fail with a sharing violation.
  HANDLE file = CreateFileA(trace_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  // No file yet reads as an empty trace, which lets polling begin before the control has written
  // anything.
  if (file == INVALID_HANDLE_VALUE) return lines;
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
  CloseHandle(file);
  size_t start = 0;
  // Only lines with their line break count. From "a\nb" just "a" is returned, and a half-written
  // "b" appears in a later reading once it is complete.
  for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(bytes.substr(start, end - start));
  return lines;
}

std::string TesvelSession::TraceText() const {
  std::string text;
  for (const std::string& line : Trace()) text += line.substr(0, 200) + "\n";
  return text;
}

std::vector<std::string> TesvelSession::TraceOf(const std::string& prefix) const {
  std::vector<std::string> picked;
  for (const std::string& line : Trace())
    if (line.compare(0, prefix.size(), prefix) == 0) picked.push_back(line.substr(prefix.size()));
  return picked;
}

bool TesvelSession::WaitForTrace(const std::string& line, DWORD timeoutMs) const {
  return WaitForCount(line, 1, timeoutMs);
}

bool TesvelSession::WaitForCount(const std::string& line, size_t count, DWORD timeoutMs) const {
  DWORD start = GetTickCount();
  for (;;) {
    std::vector<std::string> lines = Trace();
    if (static_cast<size_t>(std::count(lines.begin(), lines.end(), line)) >= count) return true;
    // The unsigned difference stays right when the tick count wraps to 0. The trace is read before
    // the time is checked, so even a timeout of 0 gets one look.
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(50);
  }
}

HWND TesvelSession::WaitForWindow(DWORD timeoutMs) const {
  testdriver::WindowQuery query;
  // Message boxes have this dialog class as well, so the title is part of the query.
  query.className = "#32770";
  query.processId = process_ ? process_->pid() : 0;
  query.title = "TeSVEL";
  query.titleSubstring = true;
  return testdriver::FindTopWindow(query, timeoutMs);
}

std::optional<int> TesvelSession::WaitForExit(int timeoutMs) {
  // No value stands for a program never started and for a timeout alike; comparing it with an exit
  // code fails in both cases.
  if (!process_) return std::nullopt;
  ProcessResult result = process_->WaitOrKill(timeoutMs);
  if (result.timedOut) return std::nullopt;
  return result.exitCode;
}

std::vector<std::string> Between(const std::vector<std::string>& lines, const std::string& start,
                                 const std::string& end) {
  std::vector<std::string> picked;
  auto from = std::find(lines.begin(), lines.end(), start);
  if (from == lines.end()) return picked;
  // Neither mark is included. If the end line never comes, everything up to the last line is
  // taken.
  for (auto it = from + 1; it != lines.end() && *it != end; ++it) picked.push_back(*it);
  return picked;
}

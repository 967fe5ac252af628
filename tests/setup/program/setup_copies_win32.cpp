// Making and running copies of Setup.exe for the program tests.
#include "tests/setup/program/setup_copies_win32.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "setup/foundation/messages.h"
#include "setup/foundation/messages_source.h"
#include "setup/foundation/mode_dispatch.h"
#include "setup/foundation/system_text.h"
#include "tests/common/test_paths.h"
#include "tools/testdriver/gui_driver_win32.h"

// Makes variants of the built Setup.exe and observes them running. MakeSetupCopy edits the
// program's bytes in memory, writes the copy and, if asked, a separate messages file beside it.
// StartCopy launches it, the window functions find its windows by process id, and LogTexts and
// Contains make its log searchable. Program and English texts are read from the build directory,
// so both must have been built first.
std::string BuiltSetupExe() { return BuildDir() + "\\setup\\program\\Setup.exe"; }

std::vector<std::string> EnglishTexts() {
  return CompileMessagesSource(ReadWholeFile(BuildDir() + "\\languages\\English.msgtxt"));
}

namespace {

std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

std::string MakeSetupCopy(const std::string& path, const CopySpec& spec) {
  std::string bytes = ReadWholeFile(BuiltSetupExe());
  if (!spec.marker.empty()) bytes.replace(kModeMarkerOffset, spec.marker.size(), spec.marker);
  // Taken before anything is appended: the block starts where the program's bytes end.
  const size_t blockOffset = bytes.size();
  std::vector<std::string> texts = EnglishTexts();
  LanguageOptions options{"Tahoma", 8};
  if (spec.appendMessages) {
    bytes += AsString(BuildAppendedMessages(texts, options, static_cast<uint32_t>(blockOffset)));
  }
  // Comes after marker and block, so the damage can hit either.
  if (spec.damage) spec.damage(bytes, blockOffset);
  WriteWholeFile(path, bytes);
  if (spec.detachedMessages) {
    WriteWholeFile(PathChangeExt(path, ".msg", SystemLeadBytes()),
                   AsString(BuildMessagesBlock(texts)) + AsString(BuildLanguageOptions(options)));
  }
  return path;
}

ChildProcess StartCopy(const std::string& path, const std::string& tail) {
  return StartCommandLine("\"" + path + "\" " + tail);
}

HWND WaitForMessageBox(DWORD processId, DWORD timeoutMs) {
  testdriver::WindowQuery query;
  // #32770 is the window class of the system's dialog boxes, message boxes included.
  query.className = "#32770";
  query.processId = processId;
  return testdriver::FindTopWindow(query, timeoutMs);
}

namespace {

struct EnumState {
  DWORD processId;
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<EnumState*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // Zeroed, so a failed name lookup leaves an empty string that matches nothing.
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  if (owner == state->processId && std::string(className).rfind("ZelkSetup", 0) == 0) {
    state->windows.push_back(window);
  }
  return TRUE;
}

}  // namespace

std::vector<HWND> ProgramWindows(DWORD processId) {
  EnumState state{processId, {}};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&state));
  return state.windows;
}

std::vector<std::string> LogTexts(const std::string& logPath) {
  std::string content = ReadWholeFile(logPath);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find("\r\n", start);
    // A last line without a line break runs to the end; start then passes the size and the loop
    // stops.
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    // Cuts the first 22 characters; a shorter line stays whole.
    lines.push_back(line.size() >= 22 ? line.substr(22) : line);
    start = end + 2;
  }
  return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Copies of the built Setup.exe for tests: with a mode marker, with the
// English messages appended (or beside it in a ".msg" file), damaged on
// purpose; and the running of such a copy with a log to read back.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/common/process_support_win32.h"

std::string BuiltSetupExe();
// The English messages as the build compiles them.
std::vector<std::string> EnglishTexts();

struct CopySpec {
  std::string marker;             // 4 bytes written at 0x30; empty: left as built
  bool appendMessages = true;     // block + options record + "ZMsg" trailer
  bool detachedMessages = false;  // block + options record in "<name>.msg"
  // Applied to the whole file after the messages are appended.
  std::function<void(std::string& bytes, size_t blockOffset)> damage = nullptr;
};
// Writes the copy and returns its path.
std::string MakeSetupCopy(const std::string& path, const CopySpec& spec);

// Starts the copy with the given tail: "\"<path>\" <tail>".
ChildProcess StartCopy(const std::string& path, const std::string& tail);

// The message box of a process, waited for; nullptr when none turned up.
HWND WaitForMessageBox(DWORD processId, DWORD timeoutMs = 30000);
// The windows of a process that the engine itself creates (not its boxes,
// nor the system's helper windows).
std::vector<HWND> ProgramWindows(DWORD processId);

// The lines of a log file with their 22-character time stamp or indent cut.
std::vector<std::string> LogTexts(const std::string& logPath);
bool Contains(const std::vector<std::string>& lines, const std::string& line);

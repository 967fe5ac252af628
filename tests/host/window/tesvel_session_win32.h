// One run of the real Tesvel.exe for a test: a copy of the program in its own
// folder (so its activity log is the test's), the test movie control playing
// a scenario, and the control's trace read back while the program runs. The
// folder is named as an installation names it, with blanks and a character
// outside ASCII, so every path and command line built from it meets both.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/common/process_support_win32.h"
#include "tests/common/test_paths.h"

class TesvelSession {
 public:
  // scenario: the movie's script (see test_movie_control/scenario.h).
  explicit TesvelSession(const std::string& scenario);

  // ...\Program Files (x86)\Tesvel Überall, in the system's ANSI code page.
  const std::string& programFolder() const { return programFolder_; }
  std::string file(const std::string& name) const { return programFolder_ + "\\" + name; }
  // The test's folder that holds the program's folders; the scenario and the
  // trace lie here, outside the program folder.
  const std::string& scratchFolder() const { return dir_.path(); }

  // Replaces the scenario before the start.
  void SetScenario(const std::string& scenario);
  // Starts the program with the text after its name on the command line.
  void Start(const std::string& arguments = "", const std::string& workingDir = "");
  ChildProcess& process() { return *process_; }

  // Every line of the control's trace so far.
  std::vector<std::string> Trace() const;
  // The whole trace as one text, for failure messages.
  std::string TraceText() const;
  // Lines starting with prefix, the prefix cut off ("set " gives "name=value").
  std::vector<std::string> TraceOf(const std::string& prefix) const;
  // Waits until the trace holds line; false at the timeout.
  bool WaitForTrace(const std::string& line, DWORD timeoutMs = 30000) const;
  // Waits until the trace holds line count times.
  bool WaitForCount(const std::string& line, size_t count, DWORD timeoutMs = 30000) const;
  // The main window, once it is visible.
  HWND WaitForWindow(DWORD timeoutMs = 30000) const;
  // The exit code once the program has ended within the timeout.
  std::optional<int> WaitForExit(int timeoutMs = 30000);

 private:
  ScratchDir dir_;
  std::string programFolder_;
  std::string program_;
  std::string scenario_;
  std::string trace_;
  std::optional<ChildProcess> process_;
};

std::string BuiltTesvelExe();
// An ANSI path as the wide calls take it; the program folder holds a letter
// outside ASCII, so a byte-by-byte widening would name another file.
std::wstring WidePath(const std::string& ansiPath);
// The lines after the first one equal to start, up to the first equal to end.
std::vector<std::string> Between(const std::vector<std::string>& lines, const std::string& start,
                                 const std::string& end);

// The command line as every mode of the engine reads it: the tail after the
// program name, parameters taken from it with the engine's own quoting rules,
// and the case-insensitive switch comparisons.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The command line without the program name: up to the first blank (code
// 1-32) outside double quotes, then every following blank, is skipped.
std::string_view CommandTail(std::string_view fullCommandLine);

// One process's command line and program path. Tests build their own; the
// program sets the process-wide one once at start-up.
class TCommandLine {
 public:
  TCommandLine() = default;
  TCommandLine(std::string fullCommandLine, std::string programPath);

  std::string_view Tail() const { return CommandTail(fullLine_); }
  // Number of parameters that can be taken before an empty one results.
  int ParamCount() const;
  // Index 0 is the program path; past the last parameter the result is empty.
  std::string Param(int index) const;
  const std::string& ProgramPath() const { return programPath_; }

 private:
  std::string fullLine_;
  std::string programPath_;
};

void SetProcessCommandLine(TCommandLine commandLine);
const TCommandLine& ProcessCommandLine();

// The process-wide forms the engine's modes call.
std::string_view CommandTail();
int ParamCountFromTail();
std::string ParamFromTail(int index);

// Switch names compare without regard to ASCII case: "/Log" matches "/log"
// but not "/Logs".
bool IsSwitch(std::string_view param, std::string_view name);
// A switch with a value, named with its "=" ("/Log="): the parameter's leading
// characters of that length must match; the value is everything after them.
std::optional<std::string> SwitchValue(std::string_view param, std::string_view nameWithEquals);

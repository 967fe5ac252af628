// The subcommands of setuptool. Each gets the arguments after its name and
// returns the process exit code.
#pragma once

#include <string>
#include <vector>

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the reason is on stderr
inline constexpr int kExitUsage = 2;   // the usage lines are on stderr

struct SetuptoolCommand {
  const char* name;
  const char* usage;  // one or more lines, each without "usage: setuptool "
  int (*run)(const std::vector<std::string>& args);
};

// A stored string in double quotes: printable ASCII as it is; quotes,
// backslashes and every other byte escaped, so that ANSI text and binary data
// print the same everywhere.
std::string QuotedBytes(const std::string& bytes);

// The folder of the running setuptool program, without a trailing separator;
// the files a setup carries (the support modules) are looked for there.
std::string ToolFolder();

// Whether stderr is a terminal, where a line redrawn in place makes sense.
bool StderrIsTerminal();

// Prints the command's usage lines to stderr and returns kExitUsage.
int UsageError(const SetuptoolCommand& command);

extern const SetuptoolCommand kMessagesCommand;
extern const SetuptoolCommand kUnlogCommand;
extern const SetuptoolCommand kDataCommand;
extern const SetuptoolCommand kScriptCommand;
extern const SetuptoolCommand kBuildCommand;

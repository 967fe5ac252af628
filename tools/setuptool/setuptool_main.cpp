// setuptool COMMAND ...: finds the subcommand by name and runs it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/setuptool/setuptool_commands.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <filesystem>
#endif

namespace {

const SetuptoolCommand* const kCommands[] = {&kMessagesCommand, &kUnlogCommand, &kDataCommand, &kScriptCommand};

void printUsageLines(const SetuptoolCommand& command) {
  std::string lines = command.usage;
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    std::fprintf(stderr, "usage: setuptool %s\n", lines.substr(start, end - start).c_str());
    start = end + 1;
  }
}

}  // namespace

std::string ToolFolder() {
#ifdef _WIN32
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), DWORD(path.size()));
    if (length == 0) return ".";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "." : path.substr(0, slash);
#else
  // The program itself, not the folder it was started from or a link to it.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return ".";
  return self.parent_path().string();
#endif
}

int UsageError(const SetuptoolCommand& command) {
  printUsageLines(command);
  return kExitUsage;
}

int main(int argc, char** argv) {
  if (argc >= 2) {
    for (const SetuptoolCommand* command : kCommands) {
      if (std::strcmp(argv[1], command->name) == 0) {
        return command->run(std::vector<std::string>(argv + 2, argv + argc));
      }
    }
  }
  for (const SetuptoolCommand* command : kCommands) printUsageLines(*command);
  return kExitUsage;
}

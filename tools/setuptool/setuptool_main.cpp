// setuptool COMMAND ...: finds the subcommand by name and runs it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/setuptool/setuptool_commands.h"

namespace {

const SetuptoolCommand* const kCommands[] = {&kMessagesCommand, &kUnlogCommand, &kDataCommand, &kScriptCommand,
                                             &kBuildCommand};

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

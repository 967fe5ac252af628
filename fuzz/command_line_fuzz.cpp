// Fuzzes the command-line tokeniser and the uninstaller's switch table: no
// read past the line, and the parameter count agrees with the parameters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "setup/foundation/command_line.h"
#include "setup/foundation/errors.h"
#include "setup/foundation/mode_dispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  TCommandLine commandLine(line, "C:\\setup.exe");
  std::string_view tail = commandLine.Tail();
  if (tail.size() > line.size()) std::abort();
  int count = commandLine.ParamCount();
  for (int i = 1; i <= count; ++i) {
    std::string param = commandLine.Param(i);
    if (param.empty() || param.size() > tail.size()) std::abort();
    if (param.find('"') != std::string::npos) std::abort();
  }
  if (!commandLine.Param(count + 1).empty()) std::abort();
  ModeFromParams(commandLine);
  try {
    ParseUninstallSwitches(commandLine);
  } catch (const ESetupError&) {
  }
  return 0;
}

// Command lines of program starts.
#include "setup/foundation/process_command_line.h"

#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"

std::string ProcessCommandLine(const std::string& file, const std::string& parameters, bool isNT,
                               const std::string& systemDir, const std::string& windowsDir) {
  const TLeadBytes& leadBytes = SystemLeadBytes();
  std::string commandLine = "\"" + file + "\"";
  if (!parameters.empty()) commandLine += " " + parameters;
  const std::string ext = AsciiLowerCase(PathExtractExt(file, leadBytes));
  if (ext == ".bat" || ext == ".cmd") {
    if (isNT) {
      commandLine = "\"" + RemoveBackslash(systemDir, leadBytes) + "\\cmd.exe\" /C \"" + commandLine + "\"";
    } else {
      commandLine = "\"" + RemoveBackslash(windowsDir, leadBytes) + "\\COMMAND.COM\" /C " + commandLine;
    }
  }
  return commandLine;
}

// The command line a program is started with.
#pragma once

#include <string>

// The file in quotes, then the parameters; batch files through the command
// interpreter (cmd.exe from the system folder on NT, COMMAND.COM from the
// Windows folder before).
std::string ProcessCommandLine(const std::string& file, const std::string& parameters, bool isNT,
                               const std::string& systemDir, const std::string& windowsDir);

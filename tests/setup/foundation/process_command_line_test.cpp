// The command line of a program start: the file quoted, and batch files run
// through the command interpreter of the system they run on.
#include "setup/foundation/process_command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessCommandLine, QuotesTheFileAndRunsBatchFilesThroughTheInterpreter) {
  struct Case {
    const char* file;
    const char* parameters;
    bool isNT;
    const char* commandLine;
  };
  const Case cases[] = {
      {"C:\\App\\a.exe", "", true, "\"C:\\App\\a.exe\""},
      {"C:\\App\\a.exe", "/q x", true, "\"C:\\App\\a.exe\" /q x"},
      {"C:\\App\\clean.BAT", "/q", true, "\"C:\\Windows\\System32\\cmd.exe\" /C \"\"C:\\App\\clean.BAT\" /q\""},
      {"C:\\App\\clean.cmd", "", true, "\"C:\\Windows\\System32\\cmd.exe\" /C \"\"C:\\App\\clean.cmd\"\""},
      {"C:\\App\\clean.bat", "/q", false, "\"C:\\Windows\\COMMAND.COM\" /C \"C:\\App\\clean.bat\" /q"},
      {"C:\\App.bat\\a.exe", "", true, "\"C:\\App.bat\\a.exe\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ProcessCommandLine(c.file, c.parameters, c.isNT, "C:\\Windows\\System32", "C:\\Windows\\"),
              c.commandLine);
  }
}

}  // namespace

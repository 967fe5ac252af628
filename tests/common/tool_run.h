// Running the build's programs from tests the way a developer runs them: a
// command line, output captured to a file in the test's scratch folder, and
// a time limit so a test never hangs.
#pragma once

#include <string>
#include <vector>

#include "tests/common/test_paths.h"

struct ToolRun {
  int exitCode;
  std::string output;  // stdout and stderr together
};

// args[0] is the program; the scratch folder is also the working folder.
ToolRun RunProgram(const ScratchDir& dir, std::vector<std::string> args, int timeoutMs = 120000);
// The build's setuptool with the given arguments.
ToolRun RunSetuptool(const ScratchDir& dir, std::vector<std::string> args);

// One place that starts a build program for a test and collects its output.
#include "tests/common/tool_run.h"

#include <gtest/gtest.h>

#include "tests/common/process_support.h"

ToolRun RunProgram(const ScratchDir& dir, std::vector<std::string> args, int timeoutMs) {
  ProcessOptions options;
  options.outputFile = dir.file("output.txt");
  options.workingDir = dir.path();
  const ProcessResult result = RunProcess(args, timeoutMs, options);
  EXPECT_FALSE(result.timedOut) << args[0];
  return {result.exitCode, ReadWholeFile(options.outputFile)};
}

ToolRun RunSetuptool(const ScratchDir& dir, std::vector<std::string> args) {
#ifdef _WIN32
  args.insert(args.begin(), BuildDir() + "\\tools\\setuptool\\setuptool.exe");
#else
  args.insert(args.begin(), BuildDir() + "/tools/setuptool/setuptool");
#endif
  return RunProgram(dir, std::move(args));
}

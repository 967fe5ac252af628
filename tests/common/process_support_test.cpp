// The tests' child-process support: exit codes, the kill at the timeout,
// output capture, argument quoting and the working folder, on both platforms.
#include "tests/common/process_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "tests/common/test_paths.h"

#ifndef _WIN32
#include <cerrno>
#include <signal.h>
#endif

namespace {

std::string Child() { return ProgramBeside("process_child"); }

std::string Lines(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

TEST(ProcessSupport, ReturnsTheChildsExitCode) {
  for (int code : {0, 7, 200}) {
    SCOPED_TRACE(code);
    const ProcessResult r = RunProcess({Child(), "exit", std::to_string(code)}, 30000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, code);
  }
}

TEST(ProcessSupport, KillsAChildThatOutlivesItsTimeout) {
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult r = RunProcess({Child(), "sleep", "60000"}, 300);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(r.timedOut);
  EXPECT_GE(elapsed, std::chrono::milliseconds(300));
  EXPECT_LT(elapsed, std::chrono::seconds(20));
}

TEST(ProcessSupport, WaitReportsARunningChildAndLaterItsEnd) {
  ChildProcess child = ChildProcess::Start({Child(), "sleep", "1500"});
  EXPECT_FALSE(child.Wait(50).has_value());
  const auto code = child.Wait(30000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(child.Wait(0), code);  // asking again gives the same answer
}

// On Windows in process_support_wintest.cpp, which watches the process handle.
#ifndef _WIN32
TEST(ProcessSupport, DestroyingARunningChildKillsIt) {
  const auto start = std::chrono::steady_clock::now();
  unsigned long pid = 0;
  {
    ChildProcess child = ChildProcess::Start({Child(), "sleep", "60000"});
    pid = child.pid();
  }
  // Killed and reaped: not even a zombie is left.
  EXPECT_EQ(kill(static_cast<pid_t>(pid), 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}
#endif

TEST(ProcessSupport, OutputFileGetsStdoutAndStderr) {
  ScratchDir dir;
  ProcessOptions options;
  options.outputFile = dir.file("out.txt");
  const ProcessResult r = RunProcess({Child(), "print", "to stdout", "to stderr"}, 30000, options);
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(Lines(ReadWholeFile(options.outputFile)), "to stdout\nto stderr\n");
}

TEST(ProcessSupport, ArgumentsArriveAsGiven) {
  const std::vector<std::string> args = {
      "plain", "with space", "", "quote\"inside", "trailing\\", "back\\\\\"quote", "tab\there", "C:\\a b\\"};
  std::vector<std::string> argv = {Child(), "args"};
  argv.insert(argv.end(), args.begin(), args.end());
  ScratchDir dir;
  ProcessOptions options;
  options.outputFile = dir.file("args.txt");
  ASSERT_EQ(RunProcess(argv, 30000, options).exitCode, 0);
  std::string expected;
  for (const auto& a : args) expected += "[" + a + "]\n";
  EXPECT_EQ(Lines(ReadWholeFile(options.outputFile)), expected);
}

TEST(ProcessSupport, RunsInTheGivenWorkingFolder) {
  ScratchDir work, out;
  ProcessOptions options;
  options.workingDir = work.path();
  options.outputFile = out.file("cwd.txt");
  ASSERT_EQ(RunProcess({Child(), "cwd"}, 30000, options).exitCode, 0);
  EXPECT_EQ(Lines(ReadWholeFile(options.outputFile)), work.path() + "\n");
}

TEST(ProcessSupport, AProgramThatDoesNotExistFailsToStart) {
  EXPECT_THROW(ChildProcess::Start({ProgramBeside("no_such_program")}), std::runtime_error);
  EXPECT_THROW(ChildProcess::Start({}), std::runtime_error);
}

TEST(ProcessSupport, WindowsCommandLineQuotesOnlyWhatNeedsIt) {
  struct Case {
    std::vector<std::string> argv;
    const char* line;
  };
  const Case cases[] = {
      {{"a.exe", "b", "c"}, "a.exe b c"},
      {{"a.exe", ""}, "a.exe \"\""},
      {{"a.exe", "x y"}, "a.exe \"x y\""},
      {{"a.exe", "say \"hi\""}, "a.exe \"say \\\"hi\\\"\""},
      {{"a.exe", "C:\\dir with space\\"}, "a.exe \"C:\\dir with space\\\\\""},
      {{"a.exe", "C:\\no\\space\\"}, "a.exe C:\\no\\space\\"},
      {{"a.exe", "a\\\\\"b"}, "a.exe \"a\\\\\\\\\\\"b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(WindowsCommandLine(c.argv), c.line);
  }
}

}  // namespace

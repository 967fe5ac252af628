// The tests' child-process support on Windows: a child still running when
// its object goes is killed, as its process handle shows.
#include "tests/common/process_support_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(ProcessSupport, DestroyingARunningChildKillsIt) {
  const auto start = std::chrono::steady_clock::now();
  HANDLE watch = nullptr;
  {
    ChildProcess child = ChildProcess::Start({ProgramBeside("process_child"), "sleep", "60000"});
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), ProcessHandle(child), GetCurrentProcess(), &watch, SYNCHRONIZE,
                                FALSE, 0));
  }
  EXPECT_EQ(WaitForSingleObject(watch, 0), WAIT_OBJECT_0);
  CloseHandle(watch);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace

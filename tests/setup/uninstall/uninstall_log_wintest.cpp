// The application mutex check against real mutexes: a name exists while some
// process holds a mutex of that name, and not after it is closed.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "setup/uninstall/uninstall_log.h"
#include "setup/uninstall/uninstall_log_win32.h"

namespace {

class TestLog : public TUninstallLog {
 public:
  void ReportRecordError() override {}
};

TEST(UninstallLogMutex, FindsARunningApplicationByItsMutex) {
  const std::string name = "ZelkUninstallLogTest" + std::to_string(GetCurrentProcessId());
  TestLog log;
  log.AppendRecord(utAppMutexCheck, {"ZelkNoSuchMutex, " + name}, 0);
  EXPECT_FALSE(SystemMutexExists(name));
  EXPECT_FALSE(log.AnyAppMutexRunning(SystemMutexExists));

  const HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  ASSERT_NE(mutex, nullptr);
  EXPECT_TRUE(SystemMutexExists(name));
  EXPECT_TRUE(log.AnyAppMutexRunning(SystemMutexExists));
  CloseHandle(mutex);
  EXPECT_FALSE(SystemMutexExists(name));
  EXPECT_FALSE(log.AnyAppMutexRunning(SystemMutexExists));
}

}  // namespace

// The 64-bit helper's process and pipe: a helper that died between calls is
// found by the ping and replaced once; a helper whose answers break the
// protocol is stopped and the call fails with the protocol's error.
#include <windows.h>

#include <gtest/gtest.h>

#include "setup/foundation/errors.h"
#include "setup/foundation/helper64_win32.h"
#include "setup/foundation/temp_working_dir_win32.h"
#include "tests/helpers/registration_fixtures_win32.h"

namespace {

class HelperProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsWin64()) GTEST_SKIP() << "not 64-bit Windows";
    LoadEnglishMessages();
    CreateTempWorkingDir();
  }
  void TearDown() override { RemoveTempWorkingDir(); }
};

int countOf(const TLogCapture& log, const std::string& prefix) {
  int n = 0;
  for (const auto& line : log.lines()) n += StartsWith(line, prefix);
  return n;
}

TEST_F(HelperProcess, HelperThatDiedBetweenCallsIsRestartedByThePing) {
  TLogCapture log;
  THelper helper(Helper64Program());
  EXPECT_EQ(helper.EnsureRunningCall(kHelperCommandPing, {}).status, 1u);
  ASSERT_TRUE(helper.Running());
  const uint32_t firstPid = helper.ProcessId();
  TerminateProcess(helper.ProcessHandle(), 7);
  WaitForSingleObject(helper.ProcessHandle(), 10000);

  EXPECT_EQ(helper.EnsureRunningCall(kHelperCommandPing, {}).status, 1u);
  EXPECT_TRUE(log.Has("Ping failed; helper seems to have died."));
  EXPECT_TRUE(log.Has("Helper process exited with failure code: 0x7"));
  EXPECT_EQ(countOf(log, "Starting 64-bit helper process."), 2);
  EXPECT_NE(helper.ProcessId(), firstPid);
  // A live helper is only pinged, not restarted.
  EXPECT_EQ(helper.EnsureRunningCall(kHelperCommandPing, {}).status, 1u);
  EXPECT_EQ(countOf(log, "Starting 64-bit helper process."), 2);
  helper.Stop(false);
  EXPECT_FALSE(helper.Running());
  EXPECT_TRUE(log.Has("Helper process exited."));
}

TEST_F(HelperProcess, UnknownCommandDidNotExecute) {
  THelper helper(Helper64Program());
  try {
    helper.EnsureRunningCall(99, {});
    FAIL() << "an unknown command ran";
  } catch (const ESetupError& e) {
    EXPECT_STREQ(e.what(), "Helper: Command did not execute");
  }
  EXPECT_FALSE(helper.Running());
}

TEST_F(HelperProcess, ProtocolBreachesStopTheHelperAndFailTheCall) {
  struct Case {
    const char* mode;
    std::string expectedStart;
  } cases[] = {
      {"wrong-sequence", "Helper: Wrong sequence number"},
      {"no-status", "Helper: Command did not execute"},
      {"oversized", "TransactNamedPipe/GetOverlappedResult failed; code 234."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TScopedEnvironment mode("ZELK_FAKE_HELPER_MODE", c.mode);
    TLogCapture log;
    THelper helper(FixturePath("fake_helper.exe"));
    std::string failure;
    try {
      helper.EnsureRunningCall(kHelperCommandPing, {});
    } catch (const ESetupError& e) {
      failure = e.what();
    }
    EXPECT_TRUE(StartsWith(failure, c.expectedStart)) << failure;
    EXPECT_FALSE(helper.Running());
    EXPECT_TRUE(log.HasPrefix("Exception while communicating with helper:\r\n" + c.expectedStart));
    EXPECT_TRUE(log.HasPrefix("Stopping 64-bit helper process. (PID: "));
  }
}

TEST_F(HelperProcess, MissingHelperProgramIsAnInternalError) {
  THelper helper("");
  try {
    helper.Start();
    FAIL() << "started without a program";
  } catch (const ESetupError& e) {
    EXPECT_STREQ(e.what(), "Internal error: 64-bit helper EXE wasn't extracted");
  }
}

}  // namespace

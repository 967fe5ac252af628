// Registering real COM servers and type libraries through the engine's three
// paths (the RegDLL program, the 64-bit helper, in process) and checking the
// keys they write appear and vanish in the right registry view; and the
// failures each path reports instead of hanging.
#include <windows.h>

#include <gtest/gtest.h>

#include "setup/foundation/errors.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/helper64_win32.h"
#include "setup/foundation/regsvr_win32.h"
#include "setup/foundation/temp_working_dir_win32.h"
#include "tests/helpers/registration_fixtures_win32.h"
#include "tests/common/test_paths.h"

namespace {

const std::string kServerKey = std::string(kTestServerClassKey) + "\\InprocServer32";
const std::string kTypeLib32Key = std::string(kTestTypeLibKey) + "\\1.0\\0\\win32";
const std::string kTypeLib64Key = std::string(kTestTypeLibKey) + "\\1.0\\0\\win64";

class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadEnglishMessages();
    CreateTempWorkingDir();
  }
  void TearDown() override { RemoveTempWorkingDir(); }

  // The failure text of a registration, "" when it succeeded.
  template <typename Body>
  static std::string failureOf(Body body) {
    try {
      body();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  TRegistrationLock lock_;
};

bool sameFile(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

std::string folderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

TEST_F(Registration, RegDllRegistersA32BitServerInThe32BitViewAndUnregistersIt) {
  const std::string dll = FixturePath("test_server32.dll");
  RegisterComServer(false, false, dll, false);
  ASSERT_TRUE(ClassesKeyExists(TRegView::View32, kServerKey));
  EXPECT_TRUE(sameFile(ClassesValue(TRegView::View32, kServerKey, nullptr), dll));
  // The server ran with its own folder as the current one.
  EXPECT_TRUE(sameFile(ClassesValue(TRegView::View32, kServerKey, "RegisteredFrom"), folderOf(dll)));
  EXPECT_FALSE(ClassesKeyExists(TRegView::View64, kServerKey));

  RegisterComServer(false, true, dll, false);
  EXPECT_FALSE(ClassesKeyExists(TRegView::View32, kTestServerClassKey));
}

TEST_F(Registration, RegDllFailuresNameTheStepThatFailed) {
  ScratchDir dir;
  WriteWholeFile(dir.file("notape.dll"), "This is no program file.");
  struct Case {
    const char* what;
    std::string file;
    const char* mode;
    std::string expectedStart;
  } cases[] = {
      {"missing file", dir.file("missing.dll"), "", "LoadLibrary failed; code "},
      {"not a program file", dir.file("notape.dll"), "", "LoadLibrary failed; code "},
      {"64-bit server", FixturePath("test_server64.dll"), "", "LoadLibrary failed; code "},
      {"no entry point", FixturePath("plain_library32.dll"), "", "GetProcAddress failed; code 127.\r\n"},
      {"entry point fails", FixturePath("test_server32.dll"), "fail", "DllRegisterServer failed; code 0x80040201.\r\n"},
      {"server ends the process", FixturePath("test_server32.dll"), "exit", "REGDLL failed with exit code 0x3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TScopedEnvironment mode("ZELK_TEST_SERVER_MODE", c.mode);
    const std::string failure = failureOf([&] { RegisterComServer(false, false, c.file, false); });
    EXPECT_TRUE(StartsWith(failure, c.expectedStart)) << failure;
  }
  EXPECT_FALSE(ClassesKeyExists(TRegView::View32, kTestServerClassKey));
}

TEST_F(Registration, HelperRegistersA64BitServerInThe64BitViewWithAFreshProcess) {
  if (!IsWin64()) GTEST_SKIP() << "not 64-bit Windows";
  const std::string dll = FixturePath("test_server64.dll");
  TLogCapture log;
  RegisterComServer(true, false, dll, false);
  ASSERT_TRUE(ClassesKeyExists(TRegView::View64, kServerKey));
  EXPECT_TRUE(sameFile(ClassesValue(TRegView::View64, kServerKey, nullptr), dll));
  EXPECT_TRUE(sameFile(ClassesValue(TRegView::View64, kServerKey, "RegisteredFrom"), folderOf(dll)));
  EXPECT_FALSE(ClassesKeyExists(TRegView::View32, kServerKey));

  RegisterComServer(true, true, dll, false);
  EXPECT_FALSE(ClassesKeyExists(TRegView::View64, kTestServerClassKey));

  // One helper per server, each started and stopped.
  int starts = 0, exits = 0;
  for (const auto& line : log.lines()) {
    starts += line == "Starting 64-bit helper process.";
    exits += line == "Helper process exited.";
  }
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(exits, 2);
  EXPECT_TRUE(log.HasPrefix("Helper process PID: "));
  EXPECT_TRUE(log.HasPrefix("Stopping 64-bit helper process. (PID: "));
}

TEST_F(Registration, HelperFailuresNameTheStepThatFailed) {
  if (!IsWin64()) GTEST_SKIP() << "not 64-bit Windows";
  struct Case {
    const char* what;
    std::string file;
    const char* mode;
    std::string expectedStart;
  } cases[] = {
      {"32-bit server", FixturePath("test_server32.dll"), "", "LoadLibrary failed; code "},
      {"missing file", FixturePath("missing64.dll"), "", "LoadLibrary failed; code "},
      {"no entry point", FixturePath("plain_library64.dll"), "", "GetProcAddress failed; code 127.\r\n"},
      {"entry point fails", FixturePath("test_server64.dll"), "fail", "DllRegisterServer failed; code 0x80040201.\r\n"},
      {"helper dies in the call", FixturePath("test_server64.dll"), "exit",
       "TransactNamedPipe/GetOverlappedResult failed; code 109.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TScopedEnvironment mode("ZELK_TEST_SERVER_MODE", c.mode);
    const std::string failure = failureOf([&] { RegisterComServer(true, false, c.file, false); });
    EXPECT_TRUE(StartsWith(failure, c.expectedStart)) << failure;
  }
  // The next server gets a helper that works.
  RegisterComServer(true, false, FixturePath("test_server64.dll"), false);
  EXPECT_TRUE(ClassesKeyExists(TRegView::View64, kServerKey));
}

TEST_F(Registration, HelperThatDiesInACallIsLoggedAndStopped) {
  if (!IsWin64()) GTEST_SKIP() << "not 64-bit Windows";
  TScopedEnvironment mode("ZELK_TEST_SERVER_MODE", "exit");
  TLogCapture log;
  EXPECT_THROW(RegisterComServer(true, false, FixturePath("test_server64.dll"), false), ESetupError);
  EXPECT_TRUE(log.HasPrefix("Exception while communicating with helper:\r\nTransactNamedPipe/GetOverlappedResult failed; code 109."));
  EXPECT_TRUE(log.Has("Helper process exited with failure code: 0x3"));
}

TEST_F(Registration, TypeLibrary32IsRegisteredInProcess) {
  const std::string tlb = FixturePath("test_server32.tlb");
  RegisterTypeLibraryFile(false, false, tlb);
  ASSERT_TRUE(ClassesKeyExists(TRegView::View32, kTypeLib32Key));
  EXPECT_TRUE(sameFile(ClassesValue(TRegView::View32, kTypeLib32Key, nullptr), tlb));
  RegisterTypeLibraryFile(false, true, tlb);
  EXPECT_FALSE(ClassesKeyExists(TRegView::View32, kTypeLib32Key));
}

TEST_F(Registration, TypeLibrary64GoesThroughTheHelper) {
  if (!IsWin64()) GTEST_SKIP() << "not 64-bit Windows";
  const std::string tlb = FixturePath("test_server64.tlb");
  TLogCapture log;
  RegisterTypeLibraryFile(true, false, tlb);
  ASSERT_TRUE(ClassesKeyExists(TRegView::View64, kTypeLib64Key));
  EXPECT_TRUE(sameFile(ClassesValue(TRegView::View64, kTypeLib64Key, nullptr), tlb));
  EXPECT_TRUE(log.Has("Starting 64-bit helper process."));
  RegisterTypeLibraryFile(true, true, tlb);
  EXPECT_FALSE(ClassesKeyExists(TRegView::View64, kTypeLib64Key));
}

TEST_F(Registration, TypeLibraryThatIsNoneFailsInLoadTypeLib) {
  ScratchDir dir;
  WriteWholeFile(dir.file("bad.tlb"), "no type library");
  for (bool is64 : {false, true}) {
    if (is64 && !IsWin64()) continue;
    for (bool unregister : {false, true}) {
      SCOPED_TRACE(std::string(is64 ? "64" : "32") + (unregister ? " unregister" : " register"));
      const std::string failure = failureOf([&] { RegisterTypeLibraryFile(is64, unregister, dir.file("bad.tlb")); });
      EXPECT_TRUE(StartsWith(failure, "LoadTypeLib failed; code 0x")) << failure;
    }
  }
}

TEST_F(Registration, UnregisteringATypeLibraryThatIsNotRegisteredFails) {
  const std::string failure =
      failureOf([&] { RegisterTypeLibraryFile(false, true, FixturePath("test_server32.tlb")); });
  EXPECT_TRUE(StartsWith(failure, "UnRegisterTypeLib failed; code 0x")) << failure;
}

}  // namespace

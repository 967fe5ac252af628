// The reverse run unregisters real COM servers and type libraries (the
// registration tests' fixtures, copied so the run may delete them) before
// deleting their files, in the view each was registered in.
#include <windows.h>

#include <gtest/gtest.h>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/helper64_win32.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/regsvr_win32.h"
#include "setup/foundation/temp_working_dir_win32.h"
#include "setup/uninstall/undo.h"
#include "setup/uninstall/undo_win32.h"
#include "tests/helpers/registration_fixtures_win32.h"
#include "tests/common/test_paths.h"

namespace {

// Registration is checked at this subkey but removal at the class key above it, so a class key
// left behind without its subkey still fails the test.
const std::string kServerKey = std::string(kTestServerClassKey) + "\\InprocServer32";
// Type library keys nest version, language id and platform, so this path means version 1.0,
// neutral language, 32-bit Windows.
const std::string kTypeLib32Key = std::string(kTestTypeLibKey) + "\\1.0\\0\\win32";

class TestLog : public TUninstallLog {
 public:
  void ReportRecordError() override {
    try {
      // A bare throw rethrows the exception being handled, so the run must call this from inside a
      // catch block; with no current exception it would end the process.
      throw;
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    }
  }
  std::vector<std::string> errors;
};

// A failed copy marks the test as failed but still returns the path, because the fatal ASSERT
// macros cannot be used in a function that returns a value.
std::string copyFixture(const ScratchDir& dir, const std::string& name) {
  const std::string copy = dir.file(name);
  EXPECT_TRUE(CopyFileA((BuildDir() + "\\tests\\helpers\\" + name).c_str(), copy.c_str(), FALSE)) << name;
  return copy;
}

class UndoRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadEnglishMessages();
    CreateTempWorkingDir();
  }
  // Runs after a failed ASSERT in the test body as well, so the working folder does not outlive
  // the test.
  void TearDown() override { RemoveTempWorkingDir(); }

  // Declared first, so it is constructed before the other members and destroyed after them.
  TRegistrationLock lock_;
  ScratchDir dir_;
  TestLog log_;
  TLogCapture logged_;
};

TEST_F(UndoRegistration, UnregistersA32BitServerAndTypeLibraryThenDeletesThem) {
  const std::string server = copyFixture(dir_, "test_server32.dll");
  const std::string typeLib = copyFixture(dir_, "test_server32.tlb");
  RegisterComServer(false, false, server, false);
  RegisterTypeLibraryFile(false, false, typeLib);
  // Without this check, a registration that did nothing would let the checks for missing keys
  // below pass with nothing undone.
  ASSERT_TRUE(ClassesKeyExists(TRegView::View32, kServerKey));
  ASSERT_TRUE(ClassesKeyExists(TRegView::View32, kTypeLib32Key));
  log_.AppendRecord(utDeleteInstalledFile, {server, "", "", ""}, InstalledFileFlag::ComServer);
  log_.AppendRecord(utDeleteInstalledFile, {typeLib, "", "", ""}, InstalledFileFlag::TypeLib);

  EXPECT_TRUE(RunUninstallRecords(log_, RealSystemApi(), RealUndoServices(), true));
  EXPECT_TRUE(log_.errors.empty());
  EXPECT_FALSE(ClassesKeyExists(TRegView::View32, kTestServerClassKey));
  EXPECT_FALSE(ClassesKeyExists(TRegView::View32, kTypeLib32Key));
  // Windows does not delete a DLL that is still loaded, so this also fails if the run keeps hold
  // of the server it has just unregistered.
  EXPECT_FALSE(FileExistsRedir(false, server));
  EXPECT_FALSE(FileExistsRedir(false, typeLib));
  EXPECT_TRUE(logged_.Has("Unregistering 32-bit DLL/OCX: " + server));
  EXPECT_TRUE(logged_.Has("Unregistering 32-bit type library: " + typeLib));
}

TEST_F(UndoRegistration, UnregistersA64BitServerThroughTheHelper) {
  // 32-bit Windows has neither a 64-bit registry view nor a way to load this DLL.
  if (!IsWin64()) GTEST_SKIP() << "not 64-bit Windows";
  const std::string server = copyFixture(dir_, "test_server64.dll");
  RegisterComServer(true, false, server, false);
  ASSERT_TRUE(ClassesKeyExists(TRegView::View64, kServerKey));
  // NoRedirection is what makes this a 64-bit record: the run then logs a 64-bit server and clears
  // the 64-bit view.
  log_.AppendRecord(utDeleteInstalledFile, {server, "", "", ""},
                    InstalledFileFlag::ComServer | InstalledFileFlag::NoRedirection);

  EXPECT_TRUE(RunUninstallRecords(log_, RealSystemApi(), RealUndoServices(), true));
  EXPECT_FALSE(ClassesKeyExists(TRegView::View64, kTestServerClassKey));
  EXPECT_FALSE(FileExistsRedir(true, server));
  EXPECT_TRUE(logged_.Has("Unregistering 64-bit DLL/OCX: " + server));
}

TEST_F(UndoRegistration, AServerThatFailsToUnregisterIsLoggedAndStillDeleted) {
  const std::string notAServer = dir_.file("broken.dll");
  WriteWholeFile(notAServer, "not a DLL");
  log_.AppendRecord(utDeleteInstalledFile, {notAServer, "", "", ""}, InstalledFileFlag::ComServer);
  // The result stays true although unregistering fails, because the file itself is deleted.
  EXPECT_TRUE(RunUninstallRecords(log_, RealSystemApi(), RealUndoServices(), true));
  // Only the prefix is compared, as the rest of the message is the error text of the failure.
  EXPECT_TRUE(logged_.HasPrefix("Unregistration failed:\r\n"));
  EXPECT_FALSE(FileExistsRedir(false, notAServer));
}

}  // namespace

// The temporary working folder: made under the temporary folder with the
// helper programs extracted from the running program's resources, and
// removed again, waiting a little for files that are still held open.
#include <windows.h>

#include <gtest/gtest.h>

#include "setup/foundation/errors.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/helper64_win32.h"
#include "setup/foundation/temp_files.h"
#include "setup/foundation/temp_working_dir_win32.h"
#include "tests/helpers/registration_fixtures_win32.h"
#include "tests/common/test_paths.h"

namespace {

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The machine type of a PE file's header.
uint16_t machineOf(const std::string& bytes) {
  if (bytes.size() < 0x40 || bytes.compare(0, 2, "MZ") != 0) return 0;
  const uint32_t peOffset = *reinterpret_cast<const uint32_t*>(bytes.data() + 0x3C);
  if (peOffset + 6 > bytes.size() || bytes.compare(peOffset, 4, std::string("PE\0\0", 4)) != 0) return 0;
  return *reinterpret_cast<const uint16_t*>(bytes.data() + peOffset + 4);
}

TEST(TempWorkingDir, HoldsTheHelperProgramsAndIsRemoved) {
  LoadEnglishMessages();
  TLogCapture log;
  const std::string dir = CreateTempWorkingDir();
  EXPECT_EQ(TempWorkingDir(), dir);
  EXPECT_TRUE(log.Has("Created temporary directory: " + dir));
  // "zs-" + 5 base-32 digits + ".tmp" directly in the temporary folder.
  const std::string temp = GetTempDir();
  ASSERT_TRUE(StartsWith(dir, temp + "zs-")) << dir;
  EXPECT_EQ(dir.size(), temp.size() + 12);
  EXPECT_EQ(dir.substr(dir.size() - 4), ".tmp");

  EXPECT_EQ(RegDllProgram(), dir + "\\_zsetup\\_RegDLL.tmp");
  EXPECT_EQ(ReadWholeFile(RegDllProgram()), ReadWholeFile(BuildDir() + "\\helpers\\regdll\\RegDLL.exe"));
  if (IsWin64()) {
    EXPECT_EQ(Helper64Program(), dir + "\\_zsetup\\_setup64.tmp");
    EXPECT_EQ(machineOf(ReadWholeFile(Helper64Program())), 0x8664);
  }

  RemoveTempWorkingDir();
  EXPECT_FALSE(exists(dir));
  EXPECT_EQ(TempWorkingDir(), "");
  EXPECT_EQ(Helper64Program(), "");
  EXPECT_THROW(RegDllProgram(), ESetupError);
  EXPECT_FALSE(log.HasPrefix("Failed to remove temporary directory: "));
}

// Holds a file open without sharing, so it cannot be deleted meanwhile.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldOpen() { close(); }
  void close() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

DWORD WINAPI closeLater(void* param) {
  Sleep(500);
  static_cast<HeldOpen*>(param)->close();
  return 0;
}

TEST(TempWorkingDir, FileReleasedWithinTwoSecondsIsStillRemoved) {
  LoadEnglishMessages();
  TLogCapture log;
  const std::string dir = CreateTempWorkingDir();
  HeldOpen held(RegDllProgram());
  ASSERT_TRUE(held.held());
  HANDLE closer = CreateThread(nullptr, 0, closeLater, &held, 0, nullptr);
  RemoveTempWorkingDir();
  WaitForSingleObject(closer, INFINITE);
  CloseHandle(closer);
  EXPECT_FALSE(exists(dir));
  EXPECT_FALSE(log.HasPrefix("Failed to remove temporary directory: "));
}

TEST(TempWorkingDir, FileHeldLongerIsLoggedAndLeftBehind) {
  LoadEnglishMessages();
  TLogCapture log;
  const std::string dir = CreateTempWorkingDir();
  const std::string program = RegDllProgram();
  {
    HeldOpen held(program);
    ASSERT_TRUE(held.held());
    const DWORD start = GetTickCount();
    RemoveTempWorkingDir();
    const DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 1900u);
    EXPECT_LT(took, 10000u);
  }
  EXPECT_TRUE(log.Has("Failed to remove temporary directory: " + dir));
  EXPECT_TRUE(exists(program));
  DeleteFileA(program.c_str());
  RemoveDirectoryA((dir + "\\_zsetup").c_str());
  RemoveDirectoryA(dir.c_str());
}

}  // namespace

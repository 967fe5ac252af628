// The real install services answer for the running system: file protection
// as sfc.dll gives it, registry permissions on the four roots only, the
// system's restart-time renames, and debugger calls that do nothing without
// a debugger.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/file_ops_win32.h"
#include "setup/foundation/system_codes.h"
#include "setup/install/real_install_services_win32.h"
#include "tests/common/process_id.h"
#include "tests/common/test_paths.h"

namespace {

// What sfc.dll itself says of a path, asked directly; false without it.
bool sfcAnswer(const std::string& path) {
  HMODULE sfc = LoadLibraryA((GetSystemDir() + "\\sfc.dll").c_str());
  if (sfc == nullptr) return false;
  using Function = BOOL(WINAPI*)(HANDLE, LPCWSTR);
  const auto isProtected = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(sfc, "SfcIsFileProtected")));
  std::wstring wide(path.begin(), path.end());
  const bool answer = isProtected != nullptr && isProtected(nullptr, wide.c_str()) != FALSE;
  FreeLibrary(sfc);
  return answer;
}

TEST(RealInstallServices, AProtectedSystemFileIsAnsweredAsTheSystemDoes) {
  TInstallServices& services = RealInstallServices();
  // A 32-bit process's system folder is SysWOW64 to the system; in the
  // 64-bit view it is the real one. Either way the answer is sfc.dll's.
  const std::string kernel = GetSystemDir() + "\\kernel32.dll";
  EXPECT_EQ(services.IsFileProtected(true, kernel), sfcAnswer(kernel));
  ScratchDir dir;
  WriteWholeFile(dir.file("mine.dll"), "");
  EXPECT_FALSE(services.IsFileProtected(false, dir.file("mine.dll")));
  EXPECT_FALSE(services.IsFileProtected(false, ""));
}

TEST(RealInstallServices, KeyPermissionsTakeThePredefinedRootsByTheirCodes) {
  const std::string subkey = "Software\\ZelkTestInstallServices-" + std::to_string(CurrentProcessId());
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // Everyone (S-1-1-0) may read.
  const TPermissionEntry entries[] = {{{0, 0, 0, 0, 0, 1}, 1, {0, 0}, KEY_READ}};
  TInstallServices& services = RealInstallServices();
  EXPECT_TRUE(services.GrantPermissionOnKey(TRegView::View32, kHKeyCurrentUser, subkey, entries));
  EXPECT_FALSE(services.GrantPermissionOnKey(TRegView::View32, kHKeyCurrentUser, subkey + "\\missing", entries));
  EXPECT_FALSE(services.GrantPermissionOnKey(TRegView::View32, kHKeyCurrentConfig, "Software", entries));
  RegDeleteKeyA(HKEY_CURRENT_USER, subkey.c_str());
}

TEST(RealInstallServices, RestartRenamesAreTheSystemsAndTheDebuggerIsLeftAloneWithoutOne) {
  TInstallServices& services = RealInstallServices();
  const TRestartRenameSystem renames = services.RestartRenames();
  EXPECT_TRUE(renames.isNT);
  EXPECT_EQ(renames.systemDir, GetSystemDir());
  services.DebugNotifyEntry(TInstallEntryKind::File, 3);
  services.DebugNotifyUninstaller("C:\\App\\unins000.exe");
}

}  // namespace

// Granting access: the entries end up as allowing entries for their SIDs in
// a key's access list, in process for the 32-bit view and through the 64-bit
// helper for the 64-bit view; bad objects give false.
#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include "setup/foundation/helper64_win32.h"
#include "setup/foundation/permissions_win32.h"
#include "setup/foundation/temp_working_dir_win32.h"
#include "tests/helpers/registration_fixtures_win32.h"
#include "tests/common/test_paths.h"

namespace {

constexpr char kTestKey[] = "Software\\ZelkTestPermissions";

TPermissionEntry usersEntry(uint32_t mask) {
  TPermissionEntry entry;  // BUILTIN\Users, S-1-5-32-545
  entry.authority = {0, 0, 0, 0, 0, 5};
  entry.subAuthorityCount = 2;
  entry.subAuthorities = {32, 545};
  entry.accessMask = mask;
  return entry;
}

// The access mask an allowing entry gives BUILTIN\Users; 0 when none does.
DWORD usersAllowedMask(PACL dacl) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID users = nullptr;
  AllocateAndInitializeSid(&nt, 2, 32, 545, 0, 0, 0, 0, 0, 0, &users);
  DWORD mask = 0;
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    if (EqualSid(&allowed->SidStart, users)) mask |= allowed->Mask;
  }
  FreeSid(users);
  return mask;
}

DWORD keyUsersMask(TRegView view) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, READ_CONTROL | RegViewAccessFlag(view), &key) != 0) return 0;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD mask = 0;
  if (GetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                      &descriptor) == ERROR_SUCCESS) {
    mask = usersAllowedMask(dacl);
    LocalFree(descriptor);
  }
  RegCloseKey(key);
  return mask;
}

class Permissions : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadEnglishMessages();
    CreateTempWorkingDir();
    lock_ = CreateMutexA(nullptr, FALSE, "zelk-test-permissions-key");
    WaitForSingleObject(lock_, INFINITE);
    removeKey();
  }
  void TearDown() override {
    removeKey();
    ReleaseMutex(lock_);
    CloseHandle(lock_);
    RemoveTempWorkingDir();
  }
  static void removeKey() {
    for (TRegView view : {TRegView::View32, TRegView::View64}) {
      HKEY software;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_ALL_ACCESS | RegViewAccessFlag(view), &software) == 0) {
        RegDeleteTreeA(software, "ZelkTestPermissions");
        RegCloseKey(software);
      }
    }
  }
  // HKLM\Software is one of the keys the 32-bit view sees apart.
  static void makeKey(TRegView view) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS | RegViewAccessFlag(view),
                              nullptr, &key, nullptr),
              0);
    RegCloseKey(key);
  }
  HANDLE lock_ = nullptr;
};

TEST_F(Permissions, KeyGetsTheEntryInProcessAndThroughTheHelper) {
  makeKey(TRegView::View32);
  const TPermissionEntry entries[] = {usersEntry(KEY_QUERY_VALUE | KEY_SET_VALUE)};
  ASSERT_EQ(keyUsersMask(TRegView::View32) & KEY_SET_VALUE, 0u);
  EXPECT_TRUE(GrantPermissionOnKey(TRegView::View32, HKEY_LOCAL_MACHINE, kTestKey, entries));
  EXPECT_EQ(keyUsersMask(TRegView::View32) & (KEY_QUERY_VALUE | KEY_SET_VALUE),
            DWORD(KEY_QUERY_VALUE | KEY_SET_VALUE));

  if (!IsWin64()) return;
  removeKey();
  makeKey(TRegView::View64);
  const TPermissionEntry more[] = {usersEntry(KEY_CREATE_SUB_KEY)};
  TLogCapture log;
  // Only the 64-bit view has the key now, and only the helper finds it.
  EXPECT_FALSE(GrantPermissionOnKey(TRegView::View32, HKEY_LOCAL_MACHINE, kTestKey, more));
  EXPECT_TRUE(GrantPermissionOnKey(TRegView::View64, HKEY_LOCAL_MACHINE, kTestKey, more));
  EXPECT_TRUE(log.Has("Starting 64-bit helper process."));
  EXPECT_EQ(keyUsersMask(TRegView::View64) & KEY_CREATE_SUB_KEY, DWORD(KEY_CREATE_SUB_KEY));
}

// Files are left out on purpose: Wine accepts a file's new access list and
// keeps the old one, so there is nothing to read back.
TEST_F(Permissions, BadObjectsGiveFalse) {
  const TPermissionEntry entries[] = {usersEntry(KEY_READ)};
  TLogCapture log;
  // Not one of the four roots.
  EXPECT_FALSE(GrantPermissionOnKey(TRegView::View32, HKEY_CURRENT_CONFIG, "Software", entries));
  // A key that is not there.
  EXPECT_FALSE(GrantPermissionOnKey(TRegView::View32, HKEY_LOCAL_MACHINE, kTestKey, entries));
  if (IsWin64()) EXPECT_FALSE(GrantPermissionOnKey(TRegView::View64, HKEY_LOCAL_MACHINE, kTestKey, entries));
  ScratchDir dir;
  EXPECT_FALSE(GrantPermissionOnFile(false, dir.file("missing.txt"), entries));
  // Too many entries for the helper: an internal error, logged, false.
  if (IsWin64()) {
    makeKey(TRegView::View64);
    std::vector<TPermissionEntry> tooMany(33, usersEntry(KEY_READ));
    EXPECT_FALSE(GrantPermissionOnKey(TRegView::View64, HKEY_LOCAL_MACHINE, kTestKey, tooMany));
    EXPECT_TRUE(log.Has("Exception while setting permissions:\r\nInternal error: HelperGrantPermission: Invalid entry count"));
  }
}

}  // namespace

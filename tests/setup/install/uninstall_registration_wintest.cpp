// The Uninstall key on the real registry: the values land under the root
// and view the installation uses, and a rollback brings back the old key,
// value for value.
#include <gtest/gtest.h>
#include <windows.h>

#include "setup/install/setup_uninstall_log.h"
#include "setup/install/uninstall_registration.h"
#include "tests/setup/install/install_fakes.h"
#include "tests/setup/install/real_install_rig_win32.h"

namespace {

TEST(RealUninstallRegistration, WritesTheKeyAndARollbackBringsBackTheOldOne) {
  LoadEnglishMessages();
  RealInstallRig rig;
  rig.setString(rig.uninstallRoot(), rig.uninstallKey, "DisplayName", "Older");
  rig.setString(rig.uninstallRoot(), rig.uninstallKey + "\\Extra", "Inner", "kept");
  rig.setString(HKEY_CURRENT_USER, rig.uninstallKey, "Per-user", "copy");
  const TSnapshot before = rig.snapshot();
  TSetupUninstallLog log(rig.ui, {rig.appId, "Zelk Step Test"});
  rig.context.log = &log;
  rig.context.uninstaller.Exe = rig.app + "\\unins000.exe";

  RegisterUninstallInfo(rig.context);
  const TSnapshot after = rig.snapshot();
  const std::string key = std::string(rig.uninstallLabel()) + "\\" + rig.uninstallKey;
  EXPECT_NE(after.at(key + "=DisplayName"), before.at(key + "=DisplayName"));
  EXPECT_EQ(after.count(key + "\\Extra"), 0u);
  EXPECT_NE(after.count(key + "=UninstallString"), 0u);
  EXPECT_NE(after.count(key + "=NoRepair"), 0u);
  if (rig.uninstallRoot() == HKEY_LOCAL_MACHINE) {
    EXPECT_EQ(after.count("hkcu32\\" + rig.uninstallKey), 0u);
  }

  rig.context.rollback.Restore();
  EXPECT_EQ(Differences(before, rig.snapshot()), std::vector<std::string>{});
}

}  // namespace

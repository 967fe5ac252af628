// The Uninstall key's name: an AppId up to 57 characters as it is, a longer
// one shortened with its CRC so that two long AppIds sharing a start differ.
#include "setup/install/uninstall_key.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kAppId57 = "{12345678-ABCD-4EF0-9876-FEDCBA987654}-ZelkSetupTestApp-X";

TEST(UninstallKey, NamesAnAppIdOfUpTo57CharactersAsItIs) {
  ASSERT_EQ(kAppId57.size(), 57u);
  EXPECT_EQ(UninstallKeyBaseName(kAppId57), kAppId57);
  EXPECT_EQ(UninstallKeyBaseName("MyApp"), "MyApp");
  EXPECT_EQ(UninstallKeyPath("MyApp"), "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp_zs1");
}

TEST(UninstallKey, ShortensALongerAppIdToItsStartAndItsCrc) {
  const std::string appId58 = kAppId57 + "Y";
  EXPECT_EQ(UninstallKeyBaseName(appId58), "{12345678-ABCD-4EF0-9876-FEDCBA987654}-ZelkSetup~0cfec620");
  // Two AppIds with the same 48 first characters get different names.
  EXPECT_NE(UninstallKeyBaseName(appId58), UninstallKeyBaseName(kAppId57 + "Z"));
  EXPECT_EQ(UninstallKeyPath(appId58),
            "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
            "{12345678-ABCD-4EF0-9876-FEDCBA987654}-ZelkSetup~0cfec620_zs1");
}

}  // namespace

#include "setup/install/permission_sets.h"

#include <gtest/gtest.h>

namespace {

std::string bytesOf(const TPermissionEntry& entry) {
  const auto encoded = EncodePermissionEntry(entry);
  return std::string(encoded.begin(), encoded.end());
}

TEST(PermissionSetEntries, DecodesEveryWholeRecordOfTheSet) {
  TPermissionEntry users;
  users.authority = {0, 0, 0, 0, 0, 5};
  users.subAuthorityCount = 2;
  users.subAuthorities = {32, 545};
  users.accessMask = 0x1200A9;
  TPermissionEntry everyone;
  everyone.authority = {0, 0, 0, 0, 0, 1};
  everyone.subAuthorityCount = 1;
  everyone.accessMask = 0x1F01FF;
  TSetupData data;
  data.Permissions.push_back({bytesOf(everyone)});
  // A cut record at the end is no entry.
  data.Permissions.push_back({bytesOf(users) + bytesOf(everyone) + "\x01\x02\x03"});

  const std::vector<TPermissionEntry> entries = PermissionSetEntries(data, 1);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].authority, users.authority);
  EXPECT_EQ(entries[0].subAuthorities, users.subAuthorities);
  EXPECT_EQ(entries[0].accessMask, users.accessMask);
  EXPECT_EQ(entries[1].accessMask, everyone.accessMask);
  EXPECT_EQ(PermissionSetEntries(data, 0).size(), 1u);
  EXPECT_TRUE(PermissionSetEntries(data, -1).empty());
  EXPECT_TRUE(PermissionSetEntries(data, 2).empty());
}

}  // namespace

// The setup password test: the hash the writer stores accepts exactly that
// password with that salt.
#include <gtest/gtest.h>

#include "setup/data/setup_password.h"
#include "setup/foundation/md5.h"

namespace {

TSetupHeader HeaderFor(std::string_view password, std::array<uint8_t, 8> salt) {
  TSetupHeader header;
  header.PasswordSalt = salt;
  header.PasswordHash = SetupPasswordHash(salt, password);
  header.Options.Include(TSetupHeaderOption::PasswordRequired);
  return header;
}

TEST(SetupPassword, HashIsMD5OfTextSaltAndPassword) {
  const std::array<uint8_t, 8> salt = {1, 2, 3, 4, 5, 6, 7, 0xFF};
  const std::string input = std::string(kPasswordCheckText) + std::string(salt.begin(), salt.end()) + "secret";
  EXPECT_EQ(SetupPasswordHash(salt, "secret"), MD5Buf(input));
  EXPECT_EQ(std::string_view(kPasswordCheckText).size(), 17u);
}

TEST(SetupPassword, AcceptsOnlyTheSamePasswordAndSalt) {
  const TSetupHeader header = HeaderFor("Geheim\xE4", {9, 8, 7, 6, 5, 4, 3, 2});
  EXPECT_TRUE(TestSetupPassword(header, "Geheim\xE4"));
  for (std::string_view wrong : {"", "geheim\xE4", "Geheim", "Geheim\xE4 ", "Geheim\xC4"}) {
    EXPECT_FALSE(TestSetupPassword(header, wrong)) << wrong;
  }
  TSetupHeader otherSalt = header;
  otherSalt.PasswordSalt[7] ^= 1;
  EXPECT_FALSE(TestSetupPassword(otherSalt, "Geheim\xE4"));
}

TEST(SetupPassword, EmptyPasswordCanBeTheStoredOne) {
  EXPECT_TRUE(TestSetupPassword(HeaderFor("", {}), ""));
  EXPECT_FALSE(TestSetupPassword(HeaderFor("", {}), "x"));
}

}  // namespace

// The setup password test: the hash the writer stores accepts exactly that
// password with that salt.
#include <gtest/gtest.h>

#include "setup/data/setup_password.h"
#include "setup/foundation/md5.h"

namespace {

TSetupHeader HeaderFor(std::u16string_view password, std::array<uint8_t, 8> salt) {
  TSetupHeader header;
  header.PasswordSalt = salt;
  header.PasswordHash = SetupPasswordHash(salt, password);
  header.Options.Include(TSetupHeaderOption::PasswordRequired);
  return header;
}

TEST(SetupPassword, HashIsMD5OfTextSaltAndPassword) {
  const std::array<uint8_t, 8> salt = {1, 2, 3, 4, 5, 6, 7, 0xFF};
  const std::string utf16le("s\0e\0c\0r\0e\0t\0\xE4\0", 14);
  const std::string input = std::string(kPasswordCheckText) + std::string(salt.begin(), salt.end()) + utf16le;
  EXPECT_EQ(SetupPasswordHash(salt, u"secret\u00E4"), MD5Buf(input));
  EXPECT_EQ(std::string_view(kPasswordCheckText).size(), 17u);
}

TEST(SetupPassword, AcceptsOnlyTheSamePasswordAndSalt) {
  // A password no single ANSI code page holds.
  const std::u16string password = u"Geheim\u00E4\u65E5";
  const TSetupHeader header = HeaderFor(password, {9, 8, 7, 6, 5, 4, 3, 2});
  EXPECT_TRUE(TestSetupPassword(header, password));
  for (std::u16string_view wrong : {u"", u"geheim\u00E4\u65E5", u"Geheim\u00E4", u"Geheim\u00E4\u65E5 ",
                                     u"Geheim\u00C4\u65E5"}) {
    EXPECT_FALSE(TestSetupPassword(header, wrong));
  }
  TSetupHeader otherSalt = header;
  otherSalt.PasswordSalt[7] ^= 1;
  EXPECT_FALSE(TestSetupPassword(otherSalt, password));
}

TEST(SetupPassword, EmptyPasswordCanBeTheStoredOne) {
  EXPECT_TRUE(TestSetupPassword(HeaderFor(u"", {}), u""));
  EXPECT_FALSE(TestSetupPassword(HeaderFor(u"", {}), u"x"));
}

}  // namespace

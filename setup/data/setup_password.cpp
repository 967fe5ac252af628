// The setup password hash and its test.
#include "setup/data/setup_password.h"

std::string PasswordBytes(std::u16string_view password) {
  std::string bytes;
  bytes.reserve(password.size() * 2);
  for (char16_t c : password) {
    bytes += char(c & 0xFF);
    bytes += char(c >> 8);
  }
  return bytes;
}

TMD5Digest SetupPasswordHash(const std::array<uint8_t, 8>& salt, std::u16string_view password) {
  TMD5Context context;
  context.Update(kPasswordCheckText, sizeof(kPasswordCheckText) - 1);
  context.Update(salt.data(), salt.size());
  context.Update(PasswordBytes(password));
  return context.Final();
}

bool TestSetupPassword(const TSetupHeader& header, std::u16string_view password) {
  const TMD5Digest digest = SetupPasswordHash(header.PasswordSalt, password);
  // Compared in full whatever the first difference, so the time taken says
  // nothing about how close a guess was.
  uint8_t difference = 0;
  for (size_t i = 0; i < digest.size(); i++) difference |= uint8_t(digest[i] ^ header.PasswordHash[i]);
  return difference == 0;
}

// The setup password test: MD5 over a fixed text, the header's salt and the
// password must give the header's PasswordHash. The writer of setup data
// derives the hash with the same function.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "setup/data/setup_struct.h"

// Part of the setup data format: changing it makes every stored password
// hash fail.
inline constexpr char kPasswordCheckText[] = "ZelkSetupPassword";
static_assert(sizeof(kPasswordCheckText) - 1 == 17);

// A password enters both the hash and the file-data key as UTF-16LE, so it
// means the same whatever the code page of the machine that built the setup
// or runs it.
std::string PasswordBytes(std::u16string_view password);

TMD5Digest SetupPasswordHash(const std::array<uint8_t, 8>& salt, std::u16string_view password);
bool TestSetupPassword(const TSetupHeader& header, std::u16string_view password);

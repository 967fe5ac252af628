// The setup password test: MD5 over a fixed text, the header's salt and the
// password must give the header's PasswordHash. The writer of setup data
// derives the hash with the same function.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "setup/data/setup_struct.h"

// Part of the setup data format: changing it makes every stored password
// hash fail.
inline constexpr char kPasswordCheckText[] = "ZelkSetupPassword";
static_assert(sizeof(kPasswordCheckText) - 1 == 17);

TMD5Digest SetupPasswordHash(const std::array<uint8_t, 8>& salt, std::string_view password);
// The password is the ANSI bytes the user typed.
bool TestSetupPassword(const TSetupHeader& header, std::string_view password);

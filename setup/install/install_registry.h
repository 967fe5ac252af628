// The setup's registry entries, in either registry view, with every value
// kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TInstallContext;

// The step shows the status line first; the bar advances by 1000 once
// when there are entries. What a rollback brings back is in the context's
// rollback memory.
void WriteRegistryEntries(TInstallContext& context);

// "HKEY_LOCAL_MACHINE" and the other predefined roots, as error messages
// name them; the number in hexadecimal for any other.
std::string RegistryRootName(uint32_t rootKey);
// DWORD data as entries write it: decimal (negative down to -2147483648) or
// "$" and hexadecimal digits, over all 32 bits; nullopt for anything else.
std::optional<uint32_t> ParseRegistryDword(std::string_view text);

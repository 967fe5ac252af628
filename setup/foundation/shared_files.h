// Use counts of shared files under HKEY_LOCAL_MACHINE's SharedDLLs key: one
// value per file, named by its full path. Installations add a use, uninstalls
// release one; at zero the value goes and the file may be removed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "setup/foundation/registry_view.h"
#include "setup/foundation/system_codes.h"

class SystemRegistry;

inline constexpr char kSharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

struct TSharedCount {
  int32_t count = 0;        // never negative
  uint32_t type = kRegDword;  // written back in the type it was read in
};

// A value as stored: REG_SZ decimal text, REG_BINARY of 1-4 bytes little-
// endian, or REG_DWORD; negative counts read as 0. Anything else: nullopt.
std::optional<TSharedCount> DecodeSharedCount(uint32_t type, std::span<const uint8_t> data);
// REG_SZ as decimal text with its NUL, the other types as 4 bytes.
std::vector<uint8_t> EncodeSharedCount(const TSharedCount& count);
// The count to write for one more use: an unreadable value starts at 0 as
// REG_DWORD, and a file that existed before without a count already had one use.
TSharedCount SharedCountAfterAdd(const std::optional<TSharedCount>& current, bool existedBefore);
// ErrorRegOpenKey (HKEY_LOCAL_MACHINE, the key) + CR LF CR LF +
// ErrorFunctionFailed, as UTF-8.
std::string SharedKeyErrorText(const char* function, uint32_t code);

// Raises the SharedKeyErrorText when the key cannot be created, or when a
// stored count cannot be read or the new one cannot be written.
void AddSharedFileUse(SystemRegistry& registry, TRegView view, const std::string& file, bool existedBefore);
// True when the count reached zero and the value was deleted; false, changing
// nothing, when the key or the value is missing or unreadable. Raises the
// SharedKeyErrorText when the key is there but cannot be opened.
bool ReleaseSharedFileUse(SystemRegistry& registry, TRegView view, const std::string& file);

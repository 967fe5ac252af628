// The SharedDLLs key in the registry.
#include <windows.h>

#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/shared_files.h"

namespace {
// Counts are a few bytes; a longer value is not one of ours and is unreadable.
constexpr DWORD kMaxCountSize = 64;

std::optional<TSharedCount> readCount(HKEY key, const std::string& file) {
  BYTE data[kMaxCountSize];
  DWORD size = sizeof data;
  DWORD type = 0;
  if (RegQueryValueExA(key, file.c_str(), nullptr, &type, data, &size) != ERROR_SUCCESS) return std::nullopt;
  return DecodeSharedCount(type, std::span<const uint8_t>(data, size));
}

void writeCount(HKEY key, const std::string& file, const TSharedCount& count) {
  const std::vector<uint8_t> bytes = EncodeSharedCount(count);
  RegSetValueExA(key, file.c_str(), 0, count.type, bytes.data(), static_cast<DWORD>(bytes.size()));
}
}  // namespace

void AddSharedFileUse(TRegView view, const std::string& file, bool existedBefore) {
  HKEY key;
  DWORD disposition = 0;
  const LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_QUERY_VALUE | KEY_SET_VALUE | RegViewAccessFlag(view), nullptr, &key,
                                      &disposition);
  if (status != ERROR_SUCCESS) throw ESetupError(SharedKeyErrorText("RegCreateKeyEx", static_cast<uint32_t>(status)));
  writeCount(key, file, SharedCountAfterAdd(readCount(key, file), existedBefore));
  RegCloseKey(key);
}

bool ReleaseSharedFileUse(TRegView view, const std::string& file) {
  HKEY key;
  const LONG status =
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE | RegViewAccessFlag(view), &key);
  if (status == ERROR_FILE_NOT_FOUND) return false;
  if (status != ERROR_SUCCESS) throw ESetupError(SharedKeyErrorText("RegOpenKeyEx", static_cast<uint32_t>(status)));
  bool deleted = false;
  if (std::optional<TSharedCount> count = readCount(key, file)) {
    if (count->count > 1) {
      --count->count;
      writeCount(key, file, *count);
    } else {
      deleted = RegDeleteValueA(key, file.c_str()) == ERROR_SUCCESS;
    }
  }
  RegCloseKey(key);
  return deleted;
}

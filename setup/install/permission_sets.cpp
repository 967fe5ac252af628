#include "setup/install/permission_sets.h"

#include <span>

std::vector<TPermissionEntry> PermissionSetEntries(const TSetupData& data, int32_t index) {
  std::vector<TPermissionEntry> entries;
  if (index < 0 || size_t(index) >= data.Permissions.size()) return entries;
  const std::string& bytes = data.Permissions[size_t(index)].Permissions;
  const auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t at = 0; at + kPermissionEntrySize <= bytes.size(); at += kPermissionEntrySize) {
    entries.push_back(DecodePermissionEntry(std::span<const uint8_t, kPermissionEntrySize>(begin + at,
                                                                                           kPermissionEntrySize)));
  }
  return entries;
}

// The Uninstall key's name for an AppId.
#include "setup/install/uninstall_key.h"

#include <cstdio>

#include "setup/foundation/crc32.h"

std::string UninstallKeyBaseName(std::string_view expandedAppId) {
  if (expandedAppId.size() <= 57) return std::string(expandedAppId);
  char crc[9];
  std::snprintf(crc, sizeof crc, "%.8x", static_cast<unsigned>(Crc32(expandedAppId.data(), expandedAppId.size())));
  return std::string(expandedAppId.substr(0, 48)) + "~" + crc;
}

std::string UninstallKeyPath(std::string_view expandedAppId) {
  return std::string(kUninstallKeyParent) + "\\" + UninstallKeyBaseName(expandedAppId) + kUninstallKeySuffix;
}

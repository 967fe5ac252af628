// Registry strings for the constants, read through the registry facet.
#include "setup/install/system_lookups.h"

bool SystemLookups::ReadRegistryString(TRegView view, uint32_t rootKey, const std::string& subkey,
                                       const std::string& valueName, std::string& value) {
  RegKey key = 0;
  if (system_.registry.OpenKey(view, rootKey, subkey, kKeyQueryValue, key) != kRegSuccess) return false;
  TRegKeyCloser closer(system_.registry, key);
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (system_.registry.QueryValue(key, valueName, type, data) != kRegSuccess) return false;
  if (type != kRegSz && type != kRegExpandSz) return false;
  // Strings may lack their terminating zero or carry several; those inside
  // the data stay.
  size_t size = data.size();
  while (size > 0 && data[size - 1] == 0) --size;
  value.assign(reinterpret_cast<const char*>(data.data()), size);
  return true;
}

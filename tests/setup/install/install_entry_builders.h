// INI and registry entries as the tests write them, shared by the tests on
// the fake system and the ones on the real one.
#pragma once

#include <cstdint>
#include <string>

#include "setup/data/setup_struct.h"

inline TSetupIniEntry IniEntry(const std::string& file, const std::string& section, const std::string& key,
                               const std::string& value, TSetFlags<TSetupIniOption, 1> options) {
  TSetupIniEntry e;
  e.Filename = file;
  e.Section = section;
  e.Entry = key;
  e.Value = value;
  e.Options = options;
  return e;
}

inline TSetupRegistryEntry RegistryEntry(uint32_t root, const std::string& subkey, const std::string& name,
                                         TSetupRegistryValueType type, const std::string& data,
                                         TSetFlags<TSetupRegistryOption, 2> options = {}) {
  TSetupRegistryEntry e;
  e.RootKey = root;
  e.Subkey = subkey;
  e.ValueName = name;
  e.ValueType = type;
  e.ValueData = data;
  e.Options = options;
  return e;
}

// The INI facet on Win32: the profile functions, the private ones for a named
// file and the WIN.INI ones for the system profile.
#include <windows.h>

#include <vector>

#include "setup/foundation/profile_strings_win32.h"
#include "setup/foundation/real_system_api.h"

namespace {

std::string profileString(const std::string& file, const std::string& section, const std::string& key,
                          const char* defaultValue) {
  std::vector<char> buffer(1024);
  for (;;) {
    const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), file.c_str());
    // A full buffer may have cut the value short.
    if (n + 1 < buffer.size() || buffer.size() >= (1u << 20)) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 4);
  }
}

// A null key or value deletes, as the profile functions take them.
bool writeProfile(const std::string& file, const char* section, const char* key, const char* value) {
  if (file.empty()) return WriteProfileStringA(section, key, value) != FALSE;
  return WritePrivateProfileStringA(section, key, value, file.c_str()) != FALSE;
}

class Win32Ini final : public SystemIni {
 public:
  uint32_t LastError() override { return GetLastError(); }

  bool ReadString(const std::string& file, const std::string& section, const std::string& key,
                  std::string& value) override {
    // The private functions read the system profile by its name as well.
    if (ReadPrivateProfileValue(file.empty() ? std::string("WIN.INI") : file, section, key, value)) return true;
    // The profile functions tell no failure from absence, and leave their
    // own code (or none) behind.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  bool WriteString(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& value) override {
    return writeProfile(file, section.c_str(), key.c_str(), value.c_str());
  }
  bool DeleteKey(const std::string& file, const std::string& section, const std::string& key) override {
    return writeProfile(file, section.c_str(), key.c_str(), nullptr);
  }
  bool SectionHasKeys(const std::string& file, const std::string& section, bool& hasKeys) override {
    char keys[256];
    // Nothing read is no keys only when the system says nothing failed or
    // that there is no such file (or no folder for it).
    SetLastError(ERROR_SUCCESS);
    const DWORD length = file.empty()
                             ? GetProfileStringA(section.c_str(), nullptr, "", keys, sizeof keys)
                             : GetPrivateProfileStringA(section.c_str(), nullptr, "", keys, sizeof keys, file.c_str());
    const DWORD error = GetLastError();
    if (length == 0 && error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      return false;
    }
    hasKeys = length > 0;
    return true;
  }
  bool RemoveSection(const std::string& file, const std::string& section) override {
    return writeProfile(file, section.c_str(), nullptr, nullptr);
  }
};

}  // namespace

bool ReadPrivateProfileValue(const std::string& file, const std::string& section, const std::string& key,
                             std::string& value) {
  // Two different defaults tell a missing key from one whose value happens
  // to equal a default.
  const std::string first = profileString(file, section, key, "\x01\x02zelk");
  const std::string second = profileString(file, section, key, "\x01\x03zelk");
  if (first == "\x01\x02zelk" && second == "\x01\x03zelk") return false;
  value = first;
  return true;
}

SystemIni& RealSystemIni() {
  static Win32Ini ini;
  return ini;
}

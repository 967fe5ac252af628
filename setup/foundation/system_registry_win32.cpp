// The registry facet on Win32: the ANSI registry functions with the view's
// flag added to every key's access where it is needed.
#include <windows.h>

#include <algorithm>

#include "setup/foundation/real_system_api.h"

namespace {

bool isRoot(RegKey key) { return key >= 0x80000000u && key <= 0x80FFFFFFu; }

// Roots as the HKEY_* values have them: sign-extended in a 64-bit process.
HKEY hkeyOf(RegKey key) {
  if (isRoot(key)) return reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<int32_t>(key)));
  return reinterpret_cast<HKEY>(key);
}

bool isNT() { return (GetVersion() & 0x80000000u) == 0; }

// A 32-bit process sees the 32-bit view without asking; older systems refuse
// the flag that names it, so it is added only where the other view is the
// default.
REGSAM viewAccess(TRegView view) {
  if (view == TRegView::View32 && sizeof(void*) == 4) return 0;
  return RegViewAccessFlag(view);
}

LONG deleteKeyInView(TRegView view, HKEY parent, const char* name) {
  // RegDeleteKeyExA exists from XP x64 on; without it only the default view
  // can be named.
  using TRegDeleteKeyExA = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);
  static const auto deleteKeyEx = reinterpret_cast<TRegDeleteKeyExA>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA")));
  if (deleteKeyEx != nullptr) return deleteKeyEx(parent, name, RegViewAccessFlag(view), 0);
  if (view == TRegView::View64) return ERROR_INVALID_FUNCTION;
  return RegDeleteKeyA(parent, name);
}

// Depth first; a subkey that cannot be deleted is passed over, and the key's
// own deletion then tells.
LONG deleteKeyTree(TRegView view, HKEY parent, const std::string& name) {
  HKEY key;
  if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | viewAccess(view),
                    &key) == ERROR_SUCCESS) {
    DWORD index = 0;
    std::vector<char> subkey(256);
    while (true) {
      DWORD length = static_cast<DWORD>(subkey.size());
      LONG status = RegEnumKeyExA(key, index, subkey.data(), &length, nullptr, nullptr, nullptr, nullptr);
      while (status == ERROR_MORE_DATA && subkey.size() < 65535) {
        subkey.resize(std::min<size_t>(subkey.size() * 2, 65535));
        length = static_cast<DWORD>(subkey.size());
        status = RegEnumKeyExA(key, index, subkey.data(), &length, nullptr, nullptr, nullptr, nullptr);
      }
      if (status != ERROR_SUCCESS) break;
      if (deleteKeyTree(view, key, std::string(subkey.data(), length)) != ERROR_SUCCESS) ++index;
    }
    RegCloseKey(key);
  }
  return deleteKeyInView(view, parent, name.c_str());
}

class Win32Registry final : public SystemRegistry {
 public:
  int32_t OpenKey(TRegView view, RegKey parent, const std::string& subkey, uint32_t access, RegKey& key) override {
    HKEY opened = nullptr;
    const LONG status = RegOpenKeyExA(hkeyOf(parent), subkey.c_str(), 0, access | viewAccess(view), &opened);
    if (status == ERROR_SUCCESS) key = reinterpret_cast<RegKey>(opened);
    return status;
  }

  int32_t CreateKey(TRegView view, RegKey parent, const std::string& subkey, uint32_t access, RegKey& key) override {
    HKEY opened = nullptr;
    DWORD disposition = 0;
    const LONG status = RegCreateKeyExA(hkeyOf(parent), subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        access | viewAccess(view), nullptr, &opened, &disposition);
    if (status == ERROR_SUCCESS) key = reinterpret_cast<RegKey>(opened);
    return status;
  }

  void CloseKey(RegKey key) override {
    if (key != 0 && !isRoot(key)) RegCloseKey(hkeyOf(key));
  }

  int32_t QueryValue(RegKey key, const std::string& name, uint32_t& type, std::vector<uint8_t>& data) override {
    DWORD size = 0;
    DWORD valueType = 0;
    LONG status = RegQueryValueExA(hkeyOf(key), name.c_str(), nullptr, &valueType, nullptr, &size);
    // The value may grow between asking for its size and reading it.
    for (int attempt = 0; attempt < 8 && status == ERROR_SUCCESS; ++attempt) {
      data.resize(size);
      DWORD got = size;
      status = RegQueryValueExA(hkeyOf(key), name.c_str(), nullptr, &valueType, data.data(), &got);
      if (status == ERROR_SUCCESS) {
        data.resize(got);
        type = valueType;
        return ERROR_SUCCESS;
      }
      if (status != ERROR_MORE_DATA) return status;
      size = got;
      status = ERROR_SUCCESS;
    }
    return status == ERROR_SUCCESS ? ERROR_MORE_DATA : status;
  }

  int32_t SetValue(RegKey key, const std::string& name, uint32_t type, std::span<const uint8_t> data) override {
    return RegSetValueExA(hkeyOf(key), name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  }

  int32_t DeleteValue(RegKey key, const std::string& name) override {
    return RegDeleteValueA(hkeyOf(key), name.c_str());
  }

  int32_t EnumKey(RegKey key, uint32_t index, std::string& name) override {
    return enumName(key, index, name, true);
  }

  int32_t EnumValue(RegKey key, uint32_t index, std::string& name) override {
    return enumName(key, index, name, false);
  }

  int32_t QueryKeyInfo(RegKey key, uint32_t& subkeys, uint32_t& values) override {
    DWORD subkeyCount = 0;
    DWORD valueCount = 0;
    const LONG status = RegQueryInfoKeyA(hkeyOf(key), nullptr, nullptr, nullptr, &subkeyCount, nullptr, nullptr,
                                         &valueCount, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_SUCCESS) {
      subkeys = subkeyCount;
      values = valueCount;
    }
    return status;
  }

  int32_t DeleteKey(TRegView view, RegKey parent, const std::string& subkey) override {
    return deleteKeyInView(view, hkeyOf(parent), subkey.c_str());
  }

  int32_t DeleteKeyTree(TRegView view, RegKey parent, const std::string& subkey) override {
    // Before NT, deleting a key deletes its subkeys too.
    if (!isNT()) return RegDeleteKeyA(hkeyOf(parent), subkey.c_str());
    return deleteKeyTree(view, hkeyOf(parent), subkey);
  }

 private:
  static int32_t enumName(RegKey key, uint32_t index, std::string& name, bool subkeys) {
    std::vector<char> buffer(256);
    for (;;) {
      DWORD length = static_cast<DWORD>(buffer.size());
      const LONG status =
          subkeys ? RegEnumKeyExA(hkeyOf(key), index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr)
                  : RegEnumValueA(hkeyOf(key), index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (status == ERROR_MORE_DATA && buffer.size() < 65536) {
        buffer.resize(buffer.size() * 2);
        continue;
      }
      if (status == ERROR_SUCCESS) name.assign(buffer.data(), length);
      return status;
    }
  }
};

}  // namespace

SystemRegistry& RealSystemRegistry() {
  static Win32Registry registry;
  return registry;
}

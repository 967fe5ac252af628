// The registry in both views. Every call returns a Windows error code
// (kRegSuccess when it worked), as the registry functions do.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "setup/foundation/registry_view.h"
#include "setup/foundation/system_codes.h"

// A predefined root (kHKey*) or a key the registry opened.
using RegKey = uintptr_t;

class SystemRegistry {
 public:
  virtual ~SystemRegistry() = default;

  // access: kKey* rights; the view is that of the key opened.
  virtual int32_t OpenKey(TRegView view, RegKey parent, const std::string& subkey, uint32_t access,
                          RegKey& key) = 0;
  // Opens the key, creating it and the keys on the way when missing.
  virtual int32_t CreateKey(TRegView view, RegKey parent, const std::string& subkey, uint32_t access,
                            RegKey& key) = 0;
  // Roots are left alone.
  virtual void CloseKey(RegKey key) = 0;

  // The whole value, however large it is or grows while it is read.
  virtual int32_t QueryValue(RegKey key, const std::string& name, uint32_t& type,
                             std::vector<uint8_t>& data) = 0;
  virtual int32_t SetValue(RegKey key, const std::string& name, uint32_t type, std::span<const uint8_t> data) = 0;
  virtual int32_t DeleteValue(RegKey key, const std::string& name) = 0;
  // The index-th subkey or value name; kErrorNoMoreItems past the last.
  virtual int32_t EnumKey(RegKey key, uint32_t index, std::string& name) = 0;
  virtual int32_t EnumValue(RegKey key, uint32_t index, std::string& name) = 0;
  virtual int32_t QueryKeyInfo(RegKey key, uint32_t& subkeys, uint32_t& values) = 0;

  // A key without subkeys.
  virtual int32_t DeleteKey(TRegView view, RegKey parent, const std::string& subkey) = 0;
  // The key and everything below it, depth first. A subkey that cannot go
  // is passed over; the key's own deletion then tells.
  virtual int32_t DeleteKeyTree(TRegView view, RegKey parent, const std::string& subkey) = 0;
};

// Closes a key when it goes out of scope.
class TRegKeyCloser {
 public:
  TRegKeyCloser(SystemRegistry& registry, RegKey key) : registry_(registry), key_(key) {}
  ~TRegKeyCloser() { registry_.CloseKey(key_); }
  TRegKeyCloser(const TRegKeyCloser&) = delete;
  TRegKeyCloser& operator=(const TRegKeyCloser&) = delete;

 private:
  SystemRegistry& registry_;
  RegKey key_;
};

// REG_SZ data: the text and its NUL.
std::vector<uint8_t> RegSzData(std::string_view text);
// REG_MULTI_SZ data: each string with its NUL, then one more NUL.
std::vector<uint8_t> RegMultiSzData(const std::vector<std::string>& strings);
// The text of REG_SZ or REG_EXPAND_SZ data: up to the first NUL, which may be
// missing.
std::string RegStringOf(std::span<const uint8_t> data);

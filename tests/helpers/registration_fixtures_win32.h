// What the registration tests share: the fixture files beside the test, the
// keys the fixtures write, a lock that keeps tests in parallel processes off
// each other's keys, the English messages, and the log lines of a test.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "setup/foundation/registry_view.h"

inline constexpr char kTestServerClassKey[] = "CLSID\\{6A1D2C3B-5E4F-4A8B-9C0D-1E2F3A4B5C6D}";
inline constexpr char kTestTypeLibKey[] = "TypeLib\\{6A1D2C3B-5E4F-4A8B-9C0D-1E2F3A4B5C70}";

// A file built beside the running test ("test_server32.dll", ...).
std::string FixturePath(const std::string& name);

bool ClassesKeyExists(TRegView view, const std::string& subkey);
// The value as text; "" when the key or value is missing.
std::string ClassesValue(TRegView view, const std::string& subkey, const char* valueName);
void DeleteClassesTree(TRegView view, const std::string& subkey);

// Held for a test's life: one registration test at a time touches the
// fixtures' keys, and every one starts and ends with them gone.
class TRegistrationLock {
 public:
  TRegistrationLock();
  ~TRegistrationLock();
  TRegistrationLock(const TRegistrationLock&) = delete;
  TRegistrationLock& operator=(const TRegistrationLock&) = delete;

 private:
  void clean();
  HANDLE mutex_;
};

// Loads the build's English messages as the active ones.
void LoadEnglishMessages();

// Collects the engine's log lines for its life.
class TLogCapture {
 public:
  TLogCapture();
  ~TLogCapture();
  const std::vector<std::string>& lines() const { return lines_; }
  bool Has(const std::string& line) const;
  bool HasPrefix(const std::string& prefix) const;

 private:
  std::vector<std::string> lines_;
};

// Sets an environment variable for the life of the object; children started
// meanwhile inherit it.
class TScopedEnvironment {
 public:
  TScopedEnvironment(const char* name, const char* value);
  ~TScopedEnvironment();

 private:
  std::string name_;
};

bool StartsWith(const std::string& text, const std::string& prefix);

// Support for the registration tests.
#include "tests/helpers/registration_fixtures_win32.h"

#include <algorithm>

#include "setup/foundation/log_file.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/messages_source.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"
#include "tests/common/test_paths.h"

std::string FixturePath(const std::string& name) {
  char path[MAX_PATH * 2];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return PathExtractPath(std::string_view(path, n), SystemLeadBytes()) + name;
}

bool ClassesKeyExists(TRegView view, const std::string& subkey) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ | RegViewAccessFlag(view), &key) != 0) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

std::string ClassesValue(TRegView view, const std::string& subkey, const char* valueName) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ | RegViewAccessFlag(view), &key) != 0) {
    return {};
  }
  char data[1024] = {};
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  std::string value;
  if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == 0 &&
      type == REG_SZ) {
    value = data;
  }
  RegCloseKey(key);
  return value;
}

void DeleteClassesTree(TRegView view, const std::string& subkey) {
  // The view flag only takes effect on a key opened by name, so the parent is
  // opened in the view and the tree deleted below it.
  const size_t slash = subkey.find_last_of('\\');
  HKEY parent;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subkey.substr(0, slash).c_str(), 0, KEY_ALL_ACCESS | RegViewAccessFlag(view),
                    &parent) != 0) {
    return;
  }
  RegDeleteTreeA(parent, subkey.substr(slash + 1).c_str());
  RegCloseKey(parent);
}

TRegistrationLock::TRegistrationLock() : mutex_(CreateMutexA(nullptr, FALSE, "zelk-test-registration-fixtures")) {
  WaitForSingleObject(mutex_, INFINITE);
  clean();
}

TRegistrationLock::~TRegistrationLock() {
  clean();
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

void TRegistrationLock::clean() {
  for (TRegView view : {TRegView::View32, TRegView::View64}) {
    DeleteClassesTree(view, kTestServerClassKey);
    DeleteClassesTree(view, kTestTypeLibKey);
  }
}

void LoadEnglishMessages() {
  ActiveMessages().ParseMessagesBlock(
      BuildMessagesBlock(CompileMessagesSource(ReadWholeFile(BuildDir() + "\\languages\\English.msgtxt"))));
}

TLogCapture::TLogCapture() {
  SetLogDebuggerSink([this](std::string_view line) { lines_.emplace_back(line); });
}

TLogCapture::~TLogCapture() { SetLogDebuggerSink({}); }

bool TLogCapture::Has(const std::string& line) const {
  return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

bool TLogCapture::HasPrefix(const std::string& prefix) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return StartsWith(l, prefix); });
}

TScopedEnvironment::TScopedEnvironment(const char* name, const char* value) : name_(name) {
  SetEnvironmentVariableA(name, value);
  _putenv_s(name, value);
}

TScopedEnvironment::~TScopedEnvironment() {
  SetEnvironmentVariableA(name_.c_str(), nullptr);
  _putenv_s(name_.c_str(), "");
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

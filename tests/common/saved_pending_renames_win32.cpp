// Saving and putting back the session manager's pending-rename values.
#include "tests/common/saved_pending_renames_win32.h"

#include "setup/foundation/pending_renames.h"

namespace {
constexpr const char* kNames[2] = {kPendingRenamesValue, kPendingRenamesValue2};
}  // namespace

TSavedPendingRenames::TSavedPendingRenames()
    : lock_(CreateMutexA(nullptr, FALSE, "zelk-test-session-manager-values")) {
  // The values are read only once the mutex is held, so another test process's temporary values
  // are not saved as the originals.
  WaitForSingleObject(lock_, INFINITE);
  for (int i = 0; i < 2; ++i) saved_[i] = read(kNames[i]);
}

TSavedPendingRenames::~TSavedPendingRenames() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    for (int i = 0; i < 2; ++i) {
      if (saved_[i].present) {
        RegSetValueExA(key, kNames[i], 0, saved_[i].type, saved_[i].bytes.data(),
                       static_cast<DWORD>(saved_[i].bytes.size()));
      } else {
        // A value that was absent at the start is deleted, not written back empty.
        RegDeleteValueA(key, kNames[i]);
      }
    }
    RegCloseKey(key);
  }
  // Released only after the restore, so the next holder finds the original values.
  ReleaseMutex(lock_);
  CloseHandle(lock_);
}

std::vector<std::string> TSavedPendingRenames::Strings() {
  std::vector<std::string> strings;
  std::string current;
  for (BYTE b : read(kPendingRenamesValue).bytes) {
    // Each NUL ends a string, and empty ones are kept: the bytes "a", NUL, NUL give "a" and "".
    if (b == 0) {
      strings.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(b));
    }
  }
  return strings;
}

TSavedPendingRenames::Value TSavedPendingRenames::read(const char* name) {
  Value v;
  DWORD size = 0;
  // The first call asks only for the size; if it fails, the value counts as absent.
  if (RegGetValueA(HKEY_LOCAL_MACHINE, kSessionManagerKey, name, RRF_RT_ANY, &v.type, nullptr, &size) !=
      ERROR_SUCCESS) {
    return v;
  }
  v.bytes.resize(size);
  v.present = RegGetValueA(HKEY_LOCAL_MACHINE, kSessionManagerKey, name, RRF_RT_ANY, &v.type, v.bytes.data(),
                           &size) == ERROR_SUCCESS;
  v.bytes.resize(size);
  return v;
}

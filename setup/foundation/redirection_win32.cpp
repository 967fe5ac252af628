// The redirection switch on Windows: the two kernel32 entry points exist only
// on 64-bit Windows, where a 32-bit process can turn redirection off per thread.
#include <windows.h>

#include "setup/foundation/redirection.h"

namespace {
using DisableFunc = BOOL(WINAPI*)(PVOID*);
using RevertFunc = BOOL(WINAPI*)(PVOID);

struct SwitchEntries {
  DisableFunc disable = nullptr;
  RevertFunc revert = nullptr;
};

const SwitchEntries& entries() {
  static const SwitchEntries found = [] {
    // shell32 loads further modules from the system folder as it starts; with
    // it loaded now, a later call made with redirection off cannot pull in the
    // 64-bit copies.
    LoadLibraryA("shell32.dll");
    SwitchEntries e;
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel != nullptr) {
      e.disable = reinterpret_cast<DisableFunc>(
          reinterpret_cast<void*>(GetProcAddress(kernel, "Wow64DisableWow64FsRedirection")));
      e.revert = reinterpret_cast<RevertFunc>(
          reinterpret_cast<void*>(GetProcAddress(kernel, "Wow64RevertWow64FsRedirection")));
    }
    if (e.disable == nullptr || e.revert == nullptr) e = SwitchEntries{};
    return e;
  }();
  return found;
}
}  // namespace

void InitRedirectionSwitch() { entries(); }

bool RedirectionSwitchAvailable() {
#ifdef _WIN64
  // A 64-bit process is never redirected: "off" is the state it already has.
  return true;
#else
  return entries().disable != nullptr;
#endif
}

TRedirectionScope::TRedirectionScope(bool redirectionOff) {
  if (!redirectionOff) return;
#ifdef _WIN64
  return;
#else
  const SwitchEntries& e = entries();
  if (e.disable == nullptr) {
    failed_ = true;
    SetLastError(ERROR_INVALID_FUNCTION);
    return;
  }
  if (!e.disable(&oldValue_)) {
    // The system refused; its last error says why.
    failed_ = true;
    return;
  }
  switched_ = true;
#endif
}

TRedirectionScope::~TRedirectionScope() {
  if (!switched_) return;
  const DWORD innerError = GetLastError();
  entries().revert(oldValue_);
  SetLastError(innerError);
}

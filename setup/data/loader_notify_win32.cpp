// Loader notifications through the window message queue of the loader.
#include <windows.h>

#include "setup/data/loader_notify.h"

namespace {
HWND loaderHandle(uint64_t loaderWindow) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(loaderWindow)); }
}  // namespace

void NotifyLoaderLanguageChanged(uint64_t loaderWindow, int languageIndex) {
  SendNotifyMessageW(loaderHandle(loaderWindow), kLoaderNotifyMessage, kLoaderNotifyLanguageChanged, languageIndex);
}

intptr_t NotifyLoaderRestart(uint64_t loaderWindow) {
  return SendMessageW(loaderHandle(loaderWindow), kLoaderNotifyMessage, kLoaderNotifyRestart, 0);
}

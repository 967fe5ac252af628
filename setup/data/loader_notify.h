// The two notifications the engine sends its setup loader in loader mode:
// one window message to the loader's window, told apart by wParam. The loader
// program answers them; the engine sends them.
#pragma once

#include <cstdint>

inline constexpr uint32_t kLoaderNotifyMessage = 1174;
inline constexpr uint32_t kLoaderNotifyRestart = 10000;
inline constexpr uint32_t kLoaderNotifyLanguageChanged = 10001;

// The language that has just become active; posted, the engine does not wait.
void NotifyLoaderLanguageChanged(uint64_t loaderWindow, int languageIndex);
// The installer has decided to restart Windows: the loader restarts once the
// engine is gone. Sent and waited for; the loader's answer.
intptr_t NotifyLoaderRestart(uint64_t loaderWindow);

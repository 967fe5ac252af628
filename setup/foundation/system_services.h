// Services of the system the engine asks for around files: restarting the
// computer, Windows file protection, and free disk space.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The restart as steps, so the failure handling runs without restarting.
struct TRestartSteps {
  std::function<bool()> enableShutdownPrivilege;  // false: no token, or the privilege was refused
  std::function<bool()> requestReboot;
  std::function<void(const std::u16string& text, const std::u16string& caption)> warn;
};
// A failed step ends the attempt with a warning: ErrorRestartingComputer,
// caption ErrorTitle.
void RestartComputerWith(const TRestartSteps& steps);

// Free and total bytes of the disk that holds path; false when the system
// cannot tell.
bool GetSpaceOnDisk(bool redirectionOff, const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes);

#ifdef _WIN32
// Asks the system to restart (NT: with the shutdown privilege enabled first).
void RestartComputer();
// Whether Windows file protection guards the file; false without sfc.dll, for
// an empty path, or for one too long to ask about.
bool IsProtectedSystemFile(bool redirectionOff, const std::string& file);

// sfc.dll's SfcIsFileProtected (BOOL WINAPI (HANDLE, LPCWSTR)), or one that
// stands in for it.
using TSfcIsFileProtected = int(__stdcall*)(void* rpcHandle, const wchar_t* fileName);
// IsProtectedSystemFile asking the given function (null: there is no sfc.dll)
// about the full path, in the system's view of the system folder unless
// redirection is off.
bool IsProtectedSystemFileAsking(TSfcIsFileProtected sfcIsFileProtected, bool redirectionOff,
                                 const std::string& file);
#endif

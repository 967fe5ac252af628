// Services only Windows has: restarting it with a message box for the
// warning, and asking Windows file protection about a file.
#pragma once

#include <string>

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

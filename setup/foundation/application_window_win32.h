// The engine's hidden application window (Windows only): the owner of its
// boxes and forms, the carrier of the title shown on the taskbar, and the
// window that refuses log-off and shut-down while the engine runs.
#pragma once

#include <windows.h>

#include <string>

// Creates the window once (hidden); later calls return the same one.
HWND CreateApplicationWindow();
HWND ApplicationWindow();  // nullptr before it is created
void SetApplicationTitle(const std::u16string& title);
// Shows the window as the program's taskbar button (it has no size of its own).
void ShowApplicationWindow();
void HideApplicationWindow();
void DestroyApplicationWindow();

// The window procedure's answer to a log-off or shut-down request.
inline constexpr LRESULT kQueryEndSessionAnswer = 0;

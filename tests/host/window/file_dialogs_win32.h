// The program's open and save dialogs as the end-to-end tests drive them,
// and a folder's file names.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/host/window/tesvel_session_win32.h"

// The file dialog of the session's program with this title, once it is up.
HWND WaitForFileDialog(TesvelSession& session, const std::string& title);
// What a click on the button would tell the dialog. Under Wine a posted
// BM_CLICK does not get through to the file dialogs' buttons.
void PressDialogButton(HWND dialog, int button);
// Types an ANSI path into the dialog's name field and presses its default
// button. False when the dialog has no name field.
bool ChooseInDialog(HWND dialog, const std::string& path);
// The names in folder (without "." and ".."), sorted.
std::vector<std::string> FilesIn(const std::string& folder);

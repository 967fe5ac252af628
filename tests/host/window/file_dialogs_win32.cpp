// Driving the program's file dialogs for the end-to-end tests.
#include "tests/host/window/file_dialogs_win32.h"

#include <algorithm>

#include "tools/testdriver/gui_driver_win32.h"

HWND WaitForFileDialog(TesvelSession& session, const std::string& title) {
  testdriver::WindowQuery query;
  query.className = "#32770";
  query.title = title;
  query.processId = session.process().pid();
  return testdriver::FindTopWindow(query, 30000);
}

void PressDialogButton(HWND dialog, int button) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(testdriver::FindControlById(dialog, button)));
}

bool ChooseInDialog(HWND dialog, const std::string& path) {
  // cmb13 (a ComboBoxEx with an edit inside) on explorer-style dialogs, edt1
  // on older ones.
  HWND name = testdriver::FindControlById(dialog, 1148);
  if (name == nullptr) name = testdriver::FindControlById(dialog, 1152);
  if (name == nullptr) return false;
  // The driver's texts are UTF-8; the path is ANSI.
  int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), n);
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  PressDialogButton(dialog, IDOK);
  return true;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

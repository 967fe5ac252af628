// The bridge's system interface on Win32: the bridge's own paths, clock and
// files, plus the open and save dialogs and the message box, all owned by the
// main window.
#pragma once

#include <windows.h>

#include <functional>

#include "host/bridge/win32_system_win32.h"

class Win32System : public Win32SystemBase {
 public:
  // owner gives the main window at the moment a dialog is shown.
  explicit Win32System(std::function<HWND()> owner) : owner_(std::move(owner)) {}

  std::optional<std::string> ChooseFileToOpen(const FileDialogOptions& options) override;
  std::optional<std::string> ChooseFileToSave(const FileDialogOptions& options) override;
  void ShowMessage(const std::string& text) override;

  // The program's name as message boxes carry it: the executable's file name
  // without its extension.
  std::string ApplicationName();

 private:
  std::optional<std::string> ChooseFile(const FileDialogOptions& options, bool save);
  std::function<HWND()> owner_;
};

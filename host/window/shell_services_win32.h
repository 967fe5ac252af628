// The shell's services on Win32: HTML Help from "hhctrl.ocx" loaded at run
// time, the shell folder browser and ShellExecute.
#pragma once

#include <windows.h>

#include <functional>

#include "host/bridge/shell_services.h"

class Win32Shell : public ShellServices {
 public:
  // owner gives the main window at the moment the folder browser is shown.
  explicit Win32Shell(std::function<HWND()> owner) : owner_(std::move(owner)) {}
  ~Win32Shell() override;

  bool ShowHelp(const std::string& fileAndTopic, int command) override;
  std::optional<std::string> BrowseForFolder(const std::string& initialFolder) override;
  bool Launch(const std::string& verb, const std::string& path) override;

 private:
  using HtmlHelpFunction = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);

  std::function<HWND()> owner_;
  HMODULE helpLibrary_ = nullptr;
  HtmlHelpFunction htmlHelp_ = nullptr;
  bool helpTried_ = false;  // loaded or failed: never tried again
};

// The bridge's system interface on Win32: paths, clock, unshared files, the
// open and save dialogs and the message box, all owned by the main window.
#pragma once

#include <windows.h>

#include <functional>

#include "host/bridge/host_system.h"

class Win32System : public HostSystem {
 public:
  // owner gives the main window at the moment a dialog is shown.
  explicit Win32System(std::function<HWND()> owner) : owner_(std::move(owner)) {}

  std::string ExecutablePath() override;
  std::string TemporaryFolder() override;
  std::string FullPath(const std::string& path) override;
  LocalTime Now() override;
  std::unique_ptr<OutputFile> OpenOutput(const std::string& path, OutputMode mode) override;
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override;
  bool RenameReplacing(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& path) override;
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

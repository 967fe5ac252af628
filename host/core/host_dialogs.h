// The modal dialogs the commands show, owned by the main window: choosing a
// file to open or to save, and a message box.
#pragma once

#include <optional>
#include <string>

// Pairs of description and pattern separated by "|", ending in "||".
struct FileDialogOptions {
  std::string filter;
  std::string defaultExtension;  // without the dot
};

class HostDialogs {
 public:
  virtual ~HostDialogs() = default;
  // Empty when cancelled. The open dialog only accepts an existing file; the
  // save dialog only an existing folder and asks before an existing file is
  // replaced.
  virtual std::optional<std::string> ChooseFileToOpen(const FileDialogOptions& options) = 0;
  virtual std::optional<std::string> ChooseFileToSave(const FileDialogOptions& options) = 0;
  // A modal box with an OK button and the application's name as caption.
  virtual void ShowMessage(const std::string& text) = 0;
};

// The window's part of the system interface: file dialogs and the message
// box. Paths are ANSI, as the program keeps them, and never cut short.
#include "host/window/window_system_win32.h"

#include <commdlg.h>

#include "host/bridge/file_dialog_filter.h"
#include "host/core/path_text.h"

#include <vector>

std::optional<std::string> Win32System::ChooseFile(const FileDialogOptions& options, bool save) {
  const std::string filter = NulSeparatedFilter(options.filter);
  // Room for the longest path the system knows.
  std::vector<char> name(32768, '\0');
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_();
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrDefExt = options.defaultExtension.empty() ? nullptr : options.defaultExtension.c_str();
  // The dialogs would otherwise leave the process in the chosen folder.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                 (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  BOOL chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
  if (!chosen) return std::nullopt;
  return std::string(name.data());
}

std::optional<std::string> Win32System::ChooseFileToOpen(const FileDialogOptions& options) {
  return ChooseFile(options, false);
}

std::optional<std::string> Win32System::ChooseFileToSave(const FileDialogOptions& options) {
  return ChooseFile(options, true);
}

std::string Win32System::ApplicationName() {
  std::string path = ExecutablePath();
  size_t slash = LastSeparator(path);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.substr(0, LastDot(name));
}

void Win32System::ShowMessage(const std::string& text) {
  MessageBoxA(owner_(), text.c_str(), ApplicationName().c_str(), MB_OK);
}

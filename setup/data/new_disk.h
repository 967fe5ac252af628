// The dialog that asks for the disk holding a missing slice: a picture, the
// request, a folder box with Browse, OK and Cancel. OK closes it only when the
// slice file is in the folder given; Cancel asks the exit confirmation first.
// Its ids, texts and the cleanup of the folder typed are here; showing it is
// new_disk_win32.h's.
#pragma once

#include <functional>
#include <string>

// Control ids, for the window's own code and for tests that drive it.
inline constexpr int kNewDiskPathEditId = 101;
inline constexpr int kNewDiskBrowseButtonId = 102;
inline constexpr int kNewDiskSelectDiskLabelId = 103;
inline constexpr int kNewDiskPathLabelId = 104;
inline constexpr int kNewDiskPictureId = 105;

struct TNewDiskDialogOptions {
  void* OwnerWindow = nullptr;        // the wizard window, which the dialog is centred on; null: the screen
  std::function<bool()> ConfirmExit;  // the wizard's exit confirmation; empty: Cancel closes at once
};

// The folder as typed: trimmed, without a trailing backslash unless it is a
// root, expanded to a full path.
std::string NormalizeDiskFolder(const std::string& typed);

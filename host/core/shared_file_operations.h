// File operations the package builder, the media commands and the clean-up
// share: wildcard deletion with a keep list, removal of a package folder and
// reading a text file up to its first NUL.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/core/host_files.h"

// In the current folder, deletes every file (never a folder) matching the
// wildcard pattern, except those whose name equals an entry of keep ignoring
// case. Without a keep list every match goes. Deletion is by the bare name, so
// the caller makes the target folder current first.
void DeleteMatchingFiles(HostFiles& files, const std::string& pattern,
                         const std::vector<std::string>* keep = nullptr);

// Deletes the files of folder and of its subfolders Common, Data and
// fscommand, then removes those three and the folder itself. Deeper folders
// are not visited, and a folder that is not empty stays. The current folder
// is left at the folder's parent.
void RemovePackageFolder(HostFiles& files, const std::string& folder);

// The file's bytes up to the first NUL, whatever the file's size; nothing
// when it cannot be opened. A read error ends the text where it happened.
std::optional<std::string> ReadTextFile(HostFiles& files, const std::string& path);

// Restores the process's current folder when it goes out of scope.
class CurrentFolderGuard {
 public:
  explicit CurrentFolderGuard(HostFiles& files) : files_(files), saved_(files.CurrentFolder()) {}
  ~CurrentFolderGuard() { files_.SetCurrentFolder(saved_); }
  CurrentFolderGuard(const CurrentFolderGuard&) = delete;
  CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

 private:
  HostFiles& files_;
  std::string saved_;
};

// Wildcard deletion, package folder removal and text file reading over the
// host's system interface.
#include "host/core/shared_file_operations.h"

#include <algorithm>

#include "host/core/path_text.h"

// Deletes files by pattern, clears package folders and loads text, all through HostFiles.
// RemovePackageFolder aims DeleteMatchingFiles by moving the process-wide current folder, so each
// deletion depends on the folder change before it.
void DeleteMatchingFiles(HostFiles& files, const std::string& pattern,
                         const std::vector<std::string>* keep) {
  for (const FoundFile& found : files.FindFiles(pattern)) {
    if (found.folder) continue;
    bool kept = false;
    if (keep) {
      for (const std::string& name : *keep) {
        // An empty entry ends the list, as the movie's lists are built.
        if (name.empty()) break;
        if (EqualsIgnoringCase(name, found.name)) {
          kept = true;
          break;
        }
      }
    }
    if (!kept) files.RemoveFile(found.name);
  }
}

void RemovePackageFolder(HostFiles& files, const std::string& folder) {
  static const char* const kSubfolders[] = {"Common", "Data", "fscommand"};
  std::string base = folder;
  while (base.size() > 1 && EndsWithBackslash(base)) base.pop_back();
  // Deletion runs only after the change succeeds; otherwise "*.*" would empty whatever folder was
  // current before.
  if (files.SetCurrentFolder(base)) {
    DeleteMatchingFiles(files, "*.*");
    for (const char* sub : kSubfolders)
      if (files.SetCurrentFolder(base + "\\" + sub)) DeleteMatchingFiles(files, "*.*");
  }
  size_t slash = LastBackslash(base);
  // Windows refuses to remove a process's current folder, so step out first. For "C:\Pack" the
  // slash is at 2 and three characters are kept, "C:\", because a bare "C:" is not the root.
  if (slash != std::string::npos) files.SetCurrentFolder(base.substr(0, slash == 2 ? 3 : slash));
  for (const char* sub : kSubfolders) files.RemoveFolder(base + "\\" + sub);
  files.RemoveFolder(base);
}

std::optional<std::string> ReadTextFile(HostFiles& files, const std::string& path) {
  std::unique_ptr<InputFile> input = files.OpenInput(path);
  if (!input) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (;;) {
    std::ptrdiff_t n = input->Read(buffer, sizeof buffer);
    if (n <= 0) break;
    // Only the n bytes just read are searched; without a NUL, end is buffer + n and reading goes
    // on.
    const char* end = std::find(buffer, buffer + n, '\0');
    text.append(buffer, static_cast<size_t>(end - buffer));
    if (end != buffer + n) break;
  }
  return text;
}

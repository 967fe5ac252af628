// Wildcard deletion, package folder removal and text file reading over the
// host's system interface.
#include "host/core/shared_file_operations.h"

#include <algorithm>

#include "host/core/path_text.h"

void DeleteMatchingFiles(HostSystem& system, const std::string& pattern,
                         const std::vector<std::string>* keep) {
  for (const FoundFile& found : system.FindFiles(pattern)) {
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
    if (!kept) system.RemoveFile(found.name);
  }
}

void RemovePackageFolder(HostSystem& system, const std::string& folder) {
  static const char* const kSubfolders[] = {"Common", "Data", "fscommand"};
  std::string base = folder;
  while (base.size() > 1 && EndsWithBackslash(base)) base.pop_back();
  if (system.SetCurrentFolder(base)) {
    DeleteMatchingFiles(system, "*.*");
    for (const char* sub : kSubfolders)
      if (system.SetCurrentFolder(base + "\\" + sub)) DeleteMatchingFiles(system, "*.*");
  }
  size_t slash = LastBackslash(base);
  if (slash != std::string::npos) system.SetCurrentFolder(base.substr(0, slash == 2 ? 3 : slash));
  for (const char* sub : kSubfolders) system.RemoveFolder(base + "\\" + sub);
  system.RemoveFolder(base);
}

std::optional<std::string> ReadTextFile(HostSystem& system, const std::string& path) {
  std::unique_ptr<InputFile> input = system.OpenInput(path);
  if (!input) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (;;) {
    std::ptrdiff_t n = input->Read(buffer, sizeof buffer);
    if (n <= 0) break;
    const char* end = std::find(buffer, buffer + n, '\0');
    text.append(buffer, static_cast<size_t>(end - buffer));
    if (end != buffer + n) break;
  }
  return text;
}

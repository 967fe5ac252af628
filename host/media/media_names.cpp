// Media folders and stamped names of generated media files.
#include "host/media/media_names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "host/lecture/shared_file_operations.h"

namespace {

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string MediaFolderOf(const std::string& documentPath, const std::string& temporaryFolder) {
  if (documentPath.empty()) return temporaryFolder;
  size_t slash = documentPath.rfind('\\');
  std::string folder = slash == std::string::npos ? std::string() : documentPath.substr(0, slash + 1);
  std::string fileName = documentPath.substr(folder.size());
  // A document name without a dot is its own name, unlike a source's.
  size_t dot = fileName.rfind('.');
  std::string name = dot == std::string::npos ? fileName : fileName.substr(0, dot);
  if (EqualsIgnoringCase(name, "Scenario")) return folder + "Data";
  return folder + name + " files";
}

std::string MediaSourceName(const std::string& sourcePath) {
  size_t slash = sourcePath.rfind('\\');
  std::string fileName = slash == std::string::npos ? sourcePath : sourcePath.substr(slash + 1);
  size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? std::string() : fileName.substr(0, dot);
}

std::string GeneratedMediaName(const std::string& prefix, const std::string& name,
                               const std::string& extension, const LocalDateTime& when) {
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d", when.year % 100, when.month, when.day,
                when.hour, when.minute, when.second);
  return prefix + "_" + name + "_" + stamp + "." + extension;
}

std::string MakeMediaFileName(Movie& movie, HostSystem& system, const std::string& temporaryFolder,
                              bool& mediaCreated, const std::string& prefix, const std::string& name,
                              const std::string& extension) {
  std::string document = movie.GetVariable("currentFile");
  std::string folder;
  if (document.empty()) {
    folder = temporaryFolder;
    if (folder.empty() || folder.back() != '\\') folder += '\\';
  } else {
    folder = MediaFolderOf(document, temporaryFolder);
    {
      CurrentFolderGuard keep(system);
      if (!system.SetCurrentFolder(folder)) system.CreateFolder(folder);
    }
    folder += '\\';
  }
  mediaCreated = true;
  return folder + GeneratedMediaName(prefix, name, extension, system.LocalDateAndTime());
}

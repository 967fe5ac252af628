// The platform-free part of the new-disk dialog: cleaning up the folder typed.
#include "setup/data/new_disk.h"

#include "setup/foundation/file_ops.h"

std::string NormalizeDiskFolder(const std::string& typed) {
  size_t first = 0, last = typed.size();
  while (first < last && uint8_t(typed[first]) <= ' ') first++;
  while (last > first && uint8_t(typed[last - 1]) <= ' ') last--;
  std::string folder = typed.substr(first, last - first);
  const bool isRoot = folder == "\\" || folder == "/" ||
                      (folder.size() == 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/'));
  if (!isRoot && !folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder.empty() ? folder : ExpandFileName(folder);
}

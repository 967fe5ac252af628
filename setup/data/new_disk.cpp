// The platform-free part of the new-disk dialog: cleaning up the folder typed.
#include "setup/data/new_disk.h"

#include "setup/foundation/file_ops.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"

std::string NormalizeDiskFolder(const std::string& typed) {
  size_t first = 0, last = typed.size();
  while (first < last && uint8_t(typed[first]) <= ' ') first++;
  while (last > first && uint8_t(typed[last - 1]) <= ' ') last--;
  const std::string folder = RemoveBackslashUnlessRoot(typed.substr(first, last - first), SystemLeadBytes());
  return folder.empty() ? folder : ExpandFileName(folder);
}

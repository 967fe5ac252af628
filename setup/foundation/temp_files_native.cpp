// The temporary folder outside Windows: TMPDIR when it names a folder, else /tmp.
#include <cstdlib>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/temp_files.h"

std::string GetTempDir() {
  const char* dir = std::getenv("TMPDIR");
  if (dir != nullptr && *dir != '\0' && DirExistsRedir(false, dir)) return AddPathSeparator(dir);
  return "/tmp/";
}

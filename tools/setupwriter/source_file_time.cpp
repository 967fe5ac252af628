// Source file times through the files facet, which has them to the system's
// full precision (the standard library's on Windows keeps whole seconds).
#include "tools/setupwriter/source_file_time.h"

#include "setup/foundation/errors.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_text.h"

uint64_t SourceFileTime(const std::string& path) {
  SystemFiles& files = RealSystemFiles();
  uint64_t fileTime = 0;
  if (!files.LastWriteTime(false, path, fileTime)) {
    const uint32_t code = files.LastError();
    throw EFileError(code, path + ": " + SystemErrorText(code));
  }
  return fileTime;
}

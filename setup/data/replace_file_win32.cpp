// Replacing a file with MoveFileEx, which swaps the name over in one call.
#include "setup/data/replace_file.h"

#include "setup/foundation/file_ops.h"

bool ReplaceFileRedir(bool redirectionOff, const std::string& from, const std::string& to) {
  return MoveFileExRedir(redirectionOff, from, to.c_str(), kMoveFileReplaceExisting);
}

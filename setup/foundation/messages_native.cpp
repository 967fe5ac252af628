// Whether a messages file exists, natively.
#include <sys/stat.h>

#include <string>

namespace messages_detail {
bool MessagesFileExists(const std::string& fileName) {
  struct stat st;
  return stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
}  // namespace messages_detail

#include "tests/common/file_times.h"

#include <sys/stat.h>

uint64_t LastWriteTime(const std::string& file) {
  struct stat st;
  if (stat(file.c_str(), &st) != 0) return 0;
  // 1970 is 11644473600 seconds after 1601.
  return uint64_t(st.st_mtim.tv_sec) * 10000000 + uint64_t(st.st_mtim.tv_nsec) / 100 + 116444736000000000ull;
}

// File times on POSIX systems, converted from and to the Windows epoch.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "setup/data/file_time.h"
#include "setup/foundation/file_ops.h"

namespace {
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;
}

bool SetFileLastWriteTimeRedir(bool redirectionOff, const std::string& fileName, uint64_t fileTime) {
  if (redirectionOff) {
    SetLastErrorCode(1);
    return false;
  }
  const int64_t sinceUnix = int64_t(fileTime) - int64_t(kUnixEpochAsFileTime);
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = time_t(sinceUnix >= 0 ? sinceUnix / 10000000 : (sinceUnix - 9999999) / 10000000);
  times[1].tv_nsec = long((sinceUnix - int64_t(times[1].tv_sec) * 10000000) * 100);
  return utimensat(AT_FDCWD, fileName.c_str(), times, 0) == 0;
}

uint64_t LocalFileTimeToUtc(uint64_t localTime) {
  // The local zone's offset at that moment, as the C library knows it.
  const time_t seconds = time_t((int64_t(localTime) - int64_t(kUnixEpochAsFileTime)) / 10000000);
  tm broken{};
  gmtime_r(&seconds, &broken);
  broken.tm_isdst = -1;
  const time_t asLocal = mktime(&broken);
  const int64_t offset = int64_t(seconds) - int64_t(asLocal);  // local minus UTC
  return uint64_t(int64_t(localTime) - offset * 10000000);
}

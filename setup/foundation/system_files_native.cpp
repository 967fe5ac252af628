// The files facet over POSIX: the path calls are file_ops_native.cpp's, the
// open files are descriptors. Errors are the Windows codes callers test for;
// sharing modes have no POSIX counterpart and are ignored.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/file_ops_files.h"
#include "setup/foundation/posix_errors.h"
#include "setup/foundation/posix_file_modes.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/redirection.h"

namespace {

constexpr int64_t kUnixEpochAsFileTime = 116444736000000000;
constexpr int64_t kFileTimeUnitsPerSecond = 10000000;

struct OpenFile {
  int fd;
  bool regular;  // a regular file: reads are repeated until the count or the end
  FileAccess access;
};

OpenFile& openFileOf(SystemFileHandle file) { return *reinterpret_cast<OpenFile*>(file); }

bool failWith(uint32_t code) {
  SetLastErrorCode(code);
  return false;
}

bool failWithErrno(int error) { return failWith(WindowsErrorFromErrno(error)); }

class PosixFiles final : public TFileOpsFiles {
 public:
  uint32_t LastError() override { return LastErrorCode(); }

  // POSIX names have no short form.
  std::string ShortName(bool, const std::string& name) override { return name; }
  // Nor do POSIX files carry version resources.
  bool VersionNumbers(bool, const std::string&, uint32_t&, uint32_t&) override {
    return failWith(kErrorInvalidFunction);
  }
  bool DiskSpace(bool redirectionOff, const std::string& path, uint64_t& freeBytes,
                 uint64_t& totalBytes) override {
    TRedirectionScope scope(redirectionOff);
    if (scope.Failed()) return false;
    struct statvfs st;
    if (statvfs(path.c_str(), &st) != 0) return failWith(kErrorPathNotFound);
    freeBytes = uint64_t(st.f_bavail) * st.f_frsize;
    totalBytes = uint64_t(st.f_blocks) * st.f_frsize;
    return true;
  }
  bool Replace(bool redirectionOff, const std::string& from, const std::string& to) override {
    TRedirectionScope scope(redirectionOff);
    if (scope.Failed()) return false;
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      const int error = errno;
      return failWith(error == ENOENT ? MissingNameError(from) : WindowsErrorFromErrno(error));
    }
    return true;
  }
  bool LastWriteTime(bool redirectionOff, const std::string& name, uint64_t& fileTime) override {
    TRedirectionScope scope(redirectionOff);
    if (scope.Failed()) return false;
    struct stat st;
    if (stat(name.c_str(), &st) != 0) {
      const int error = errno;
      return failWith(error == ENOENT ? MissingNameError(name) : WindowsErrorFromErrno(error));
    }
    fileTime = uint64_t(int64_t(st.st_mtim.tv_sec) * kFileTimeUnitsPerSecond + st.st_mtim.tv_nsec / 100 +
                        kUnixEpochAsFileTime);
    return true;
  }
  bool SetLastWriteTime(bool redirectionOff, const std::string& name, uint64_t fileTime) override {
    TRedirectionScope scope(redirectionOff);
    if (scope.Failed()) return false;
    const int64_t sinceUnix = int64_t(fileTime) - kUnixEpochAsFileTime;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    // Floor division, so that times before 1970 keep a non-negative remainder.
    times[1].tv_sec = time_t(sinceUnix >= 0 ? sinceUnix / kFileTimeUnitsPerSecond
                                            : (sinceUnix - (kFileTimeUnitsPerSecond - 1)) / kFileTimeUnitsPerSecond);
    times[1].tv_nsec = long((sinceUnix - int64_t(times[1].tv_sec) * kFileTimeUnitsPerSecond) * 100);
    if (utimensat(AT_FDCWD, name.c_str(), times, 0) != 0) {
      const int error = errno;
      return failWith(error == ENOENT ? MissingNameError(name) : WindowsErrorFromErrno(error));
    }
    return true;
  }
  std::string WindowsFolder() override { return {}; }
  std::string SystemFolder() override { return {}; }
  std::string SysWow64Folder() override { return {}; }

  bool Open(bool redirectionOff, const std::string& name, FileCreateDisposition disposition, FileAccess access,
            FileSharing /*sharing*/, SystemFileHandle& file) override {
    TRedirectionScope redirection(redirectionOff);
    if (redirection.Failed()) return false;
    int fd;
    do {
      fd = ::open(name.c_str(), PosixOpenFlags(disposition, access), 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      const int error = errno;
      return failWith(error == ENOENT ? MissingNameError(name) : WindowsErrorFromErrno(error));
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
      const int error = errno;
      ::close(fd);
      return failWithErrno(error);
    }
    // Windows opens no folder as a file; POSIX does for reading.
    if (S_ISDIR(st.st_mode)) {
      ::close(fd);
      return failWith(kErrorAccessDenied);
    }
    file = reinterpret_cast<SystemFileHandle>(new OpenFile{fd, S_ISREG(st.st_mode), access});
    return true;
  }

  bool Read(SystemFileHandle file, void* buffer, uint32_t count, uint32_t& done) override {
    const OpenFile& open = openFileOf(file);
    char* out = static_cast<char*>(buffer);
    done = 0;
    while (done < count) {
      const ssize_t got = ::read(open.fd, out + done, count - done);
      if (got < 0) {
        if (errno == EINTR) continue;
        return failWithErrno(errno);
      }
      if (got == 0) break;
      done += static_cast<uint32_t>(got);
      if (!open.regular) break;  // a pipe gives what it has, as on Windows
    }
    return true;
  }

  bool Write(SystemFileHandle file, const void* buffer, uint32_t count, uint32_t& done) override {
    const char* in = static_cast<const char*>(buffer);
    done = 0;
    while (done < count) {
      const ssize_t put = ::write(openFileOf(file).fd, in + done, count - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        return failWithErrno(errno);
      }
      if (put == 0) break;
      done += static_cast<uint32_t>(put);
    }
    return true;
  }

  bool Seek(SystemFileHandle file, int64_t offset, FileSeekOrigin origin, uint64_t& position) override {
    const int whence = origin == FileSeekOrigin::Begin     ? SEEK_SET
                       : origin == FileSeekOrigin::Current ? SEEK_CUR
                                                           : SEEK_END;
    if (origin == FileSeekOrigin::Begin && offset < 0) return failWith(kErrorNegativeSeek);
    const off_t at = lseek(openFileOf(file).fd, static_cast<off_t>(offset), whence);
    if (at < 0) return failWith(errno == EINVAL ? kErrorNegativeSeek : WindowsErrorFromErrno(errno));
    position = static_cast<uint64_t>(at);
    return true;
  }

  bool Size(SystemFileHandle file, uint64_t& size) override {
    struct stat st;
    if (fstat(openFileOf(file).fd, &st) != 0) return failWithErrno(errno);
    size = static_cast<uint64_t>(st.st_size);
    return true;
  }

  bool Truncate(SystemFileHandle file) override {
    const OpenFile& open = openFileOf(file);
    if (open.access == FileAccess::Read) return failWith(kErrorAccessDenied);
    const off_t at = lseek(open.fd, 0, SEEK_CUR);
    if (at < 0) return failWithErrno(errno);
    int result;
    do {
      result = ftruncate(open.fd, at);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return failWithErrno(errno);
    return true;
  }

  bool Flush(SystemFileHandle file) override {
    if (fsync(openFileOf(file).fd) != 0) return failWithErrno(errno);
    return true;
  }

  void Close(SystemFileHandle file) override {
    if (file == 0) return;
    OpenFile* open = &openFileOf(file);
    ::close(open->fd);
    delete open;
  }
};

}  // namespace

SystemFiles& RealSystemFiles() {
  static PosixFiles files;
  return files;
}

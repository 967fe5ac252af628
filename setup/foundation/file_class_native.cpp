// The file object on POSIX, for native builds of the core. Failures carry the
// Windows error codes the engine tests for, so callers behave as they would on
// Windows; sharing modes have no POSIX counterpart and are ignored.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "setup/foundation/file_class.h"
#include "setup/foundation/file_faults.h"
#include "setup/foundation/posix_errors.h"
#include "setup/foundation/redirection.h"

namespace {

constexpr uint32_t kErrorNegativeSeek = 131;

int faultCountdown = 0;
uint32_t faultCode = 0;

void checkFault() {
  if (faultCountdown == 0) return;
  if (--faultCountdown == 0) throw EFileError(faultCode);
}

[[noreturn]] void raiseErrno(int error) { throw EFileError(WindowsErrorFromErrno(error)); }

}  // namespace

void SetFileFaultInjection(int failingCall, uint32_t code) {
  faultCountdown = failingCall > 0 ? failingCall : 0;
  faultCode = code;
}

struct TFile::Impl {
  int fd = -1;
  bool regular = false;  // a regular file: reads are repeated until the count or the end
  FileAccess access = FileAccess::Read;
};

namespace {

struct OpenedFile {
  int fd;
  bool regular;
};

int openFlags(FileCreateDisposition disposition, FileAccess access) {
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::Read: flags |= O_RDONLY; break;
    case FileAccess::Write: flags |= O_WRONLY; break;
    case FileAccess::ReadWrite: flags |= O_RDWR; break;
  }
  switch (disposition) {
    case FileCreateDisposition::CreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case FileCreateDisposition::CreateNew: flags |= O_CREAT | O_EXCL; break;
    case FileCreateDisposition::OpenExisting: break;
    case FileCreateDisposition::OpenAlways: flags |= O_CREAT; break;
    case FileCreateDisposition::TruncateExisting: flags |= O_TRUNC; break;
  }
  return flags;
}

OpenedFile openFile(const std::string& fileName, FileCreateDisposition disposition, FileAccess access) {
  checkFault();
  int fd;
  do {
    fd = ::open(fileName.c_str(), openFlags(disposition, access), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) throw EFileError(MissingNameError(fileName));
    raiseErrno(error);
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    raiseErrno(error);
  }
  // Windows opens no folder as a file; POSIX does for reading.
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw EFileError(kErrorAccessDenied);
  }
  return {fd, S_ISREG(st.st_mode)};
}

}  // namespace

TFile::TFile(const std::string& fileName, FileCreateDisposition disposition, FileAccess access,
             FileSharing /*sharing*/) {
  const OpenedFile opened = openFile(fileName, disposition, access);
  impl_.reset(new Impl{opened.fd, opened.regular, access});
}

TFile::TFile(bool redirectionOff, const std::string& fileName, FileCreateDisposition disposition,
             FileAccess access, FileSharing /*sharing*/) {
  TRedirectionScope redirection(redirectionOff);
  if (redirection.Failed()) throw EFileError(kErrorInvalidFunction);
  const OpenedFile opened = openFile(fileName, disposition, access);
  impl_.reset(new Impl{opened.fd, opened.regular, access});
}

TFile::~TFile() {
  if (impl_ && impl_->fd >= 0) ::close(impl_->fd);
}

uint32_t TFile::Read(void* buffer, uint32_t count) {
  checkFault();
  char* out = static_cast<char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(impl_->fd, out + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      raiseErrno(errno);
    }
    if (got == 0) break;
    done += static_cast<uint32_t>(got);
    if (!impl_->regular) break;  // a pipe gives what it has, as on Windows
  }
  return done;
}

void TFile::ReadBuffer(void* buffer, uint32_t count) {
  if (Read(buffer, count) != count) throw EFileError(kErrorHandleEof);
}

void TFile::WriteBuffer(const void* buffer, uint32_t count) {
  checkFault();
  const char* in = static_cast<const char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(impl_->fd, in + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      raiseErrno(errno);
    }
    if (put == 0) throw EFileError(kErrorWriteFault);
    done += static_cast<uint32_t>(put);
  }
}

uint64_t TFile::Position() {
  const off_t at = lseek(impl_->fd, 0, SEEK_CUR);
  if (at < 0) raiseErrno(errno);
  return static_cast<uint64_t>(at);
}

void TFile::Seek(uint64_t offset) {
  // Windows takes the offset as signed and refuses a negative one.
  if (offset > static_cast<uint64_t>(LLONG_MAX)) throw EFileError(kErrorNegativeSeek);
  if (lseek(impl_->fd, static_cast<off_t>(offset), SEEK_SET) < 0) raiseErrno(errno);
}

void TFile::SeekToEnd() {
  if (lseek(impl_->fd, 0, SEEK_END) < 0) raiseErrno(errno);
}

uint64_t TFile::Size() {
  struct stat st;
  if (fstat(impl_->fd, &st) != 0) raiseErrno(errno);
  return static_cast<uint64_t>(st.st_size);
}

uint32_t TFile::CappedSize() {
  const uint64_t size = Size();
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(size);
}

void TFile::Flush() {
  checkFault();
  if (fsync(impl_->fd) != 0) raiseErrno(errno);
}

void TFile::Truncate() {
  if (impl_->access == FileAccess::Read) throw EFileError(kErrorAccessDenied);
  const off_t at = lseek(impl_->fd, 0, SEEK_CUR);
  if (at < 0) raiseErrno(errno);
  int result;
  do {
    result = ftruncate(impl_->fd, at);
  } while (result != 0 && errno == EINTR);
  if (result != 0) raiseErrno(errno);
}

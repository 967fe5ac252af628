// The one table of POSIX errors to Windows codes for the native stand-ins.
#include "setup/foundation/posix_errors.h"

#include <errno.h>
#include <sys/stat.h>

#include "setup/foundation/file_class.h"

namespace {
constexpr uint32_t kErrorTooManyOpenFiles = 4;
constexpr uint32_t kErrorWriteProtect = 19;
constexpr uint32_t kErrorGenFailure = 31;
constexpr uint32_t kErrorFilenameTooLong = 206;
constexpr uint32_t kErrorFileTooLarge = 223;
constexpr uint32_t kErrorIoDevice = 1117;
constexpr uint32_t kErrorCantResolveFilename = 1921;
}  // namespace

uint32_t WindowsErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBADF:  // our descriptors are valid: EBADF means the access mode does not allow the call
      return kErrorAccessDenied;
    case EEXIST: return kErrorFileExists;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case EPIPE: return kErrorBrokenPipe;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case EROFS: return kErrorWriteProtect;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case ETXTBSY:
    case EBUSY: return kErrorSharingViolation;
    case EINVAL: return kErrorInvalidParameter;
    case EFBIG: return kErrorFileTooLarge;
    case ENOMEM: return kErrorNotEnoughMemory;
    case ELOOP: return kErrorCantResolveFilename;
    case EIO: return kErrorIoDevice;
    default: return kErrorGenFailure;
  }
}

uint32_t MissingNameError(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string parent = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : path.substr(0, slash);
  struct stat st;
  const bool parentIsFolder = stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return parentIsFolder ? kErrorFileNotFound : kErrorPathNotFound;
}

// POSIX stand-ins for the file operations, so platform-free callers and their
// tests run natively. Errors are kept as the Windows codes callers test for.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/posix_errors.h"
#include "setup/foundation/redirection.h"

namespace {
thread_local uint32_t lastError = 0;

// Folder creation and moves report an existing name as 183, file creation as 80.
uint32_t windowsCode(int error) {
  return error == EEXIST ? kErrorAlreadyExists : WindowsErrorFromErrno(error);
}

bool fail() {
  lastError = windowsCode(errno);
  return false;
}

std::string folderOf(const std::string& path);

bool failOn(const std::string& path) {
  const int error = errno;
  lastError = error == ENOENT ? MissingNameError(path) : windowsCode(error);
  return false;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
}  // namespace

uint32_t LastErrorCode() { return lastError; }
void SetLastErrorCode(uint32_t code) { lastError = code; }

char PathSeparator() { return '/'; }

std::string ExpandFileName(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return name;
  return AddPathSeparator(cwd) + name;
}

std::string AddPathSeparator(const std::string& path) {
  if (!path.empty() && path.back() == '/') return path;
  return path + '/';
}

std::string RemovePathSeparator(const std::string& path) {
  std::string result = path;
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

bool CreateDirectoryRedir(bool redirectionOff, const std::string& dir) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  if (mkdir(dir.c_str(), 0777) != 0) return failOn(dir);
  return true;
}

bool CopyFileRedir(bool redirectionOff, const std::string& existingFile, const std::string& newFile,
                   bool failIfExists) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  const int in = open(existingFile.c_str(), O_RDONLY);
  if (in < 0) return failOn(existingFile);
  const int out = open(newFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | (failIfExists ? O_EXCL : 0), 0666);
  if (out < 0) {
    const int error = errno;
    close(in);
    if (error == EEXIST) {
      lastError = kErrorFileExists;
      return false;
    }
    errno = error;
    return failOn(newFile);
  }
  char buffer[4096];
  bool ok = true;
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0 || write(out, buffer, static_cast<size_t>(n)) != n) {
      ok = fail();
      break;
    }
  }
  close(in);
  if (close(out) != 0 && ok) ok = fail();
  return ok;
}

bool DeleteFileRedir(bool redirectionOff, const std::string& file) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  struct stat st;
  if (lstat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    lastError = kErrorAccessDenied;
    return false;
  }
  if (unlink(file.c_str()) != 0) return failOn(file);
  return true;
}

uint32_t GetFileAttributesRedir(bool redirectionOff, const std::string& name) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return kInvalidFileAttributes;
  struct stat st;
  if (lstat(name.c_str(), &st) != 0) {
    failOn(name);
    return kInvalidFileAttributes;
  }
  uint32_t attributes = 0;
  if (S_ISLNK(st.st_mode)) {
    // A link to a folder stands for a junction: a folder that is a reparse point.
    attributes |= kFileAttributeReparsePoint;
    struct stat target;
    if (stat(name.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) attributes |= kFileAttributeDirectory;
  } else if (S_ISDIR(st.st_mode)) {
    attributes |= kFileAttributeDirectory;
  }
  if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) attributes |= kFileAttributeReadOnly;
  if (attributes == 0) attributes = kFileAttributeNormal;
  return attributes;
}

bool DirExistsRedir(bool redirectionOff, const std::string& dir) {
  const uint32_t attributes = GetFileAttributesRedir(redirectionOff, dir);
  return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) != 0;
}

bool FileOrDirExistsRedir(bool redirectionOff, const std::string& name) {
  return GetFileAttributesRedir(redirectionOff, name) != kInvalidFileAttributes;
}

bool FileExistsRedir(bool redirectionOff, const std::string& file) {
  const uint32_t attributes = GetFileAttributesRedir(redirectionOff, file);
  return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) == 0;
}

bool DirExistsAndIsNotReparsePointRedir(bool redirectionOff, const std::string& dir) {
  const uint32_t attributes = GetFileAttributesRedir(redirectionOff, dir);
  return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) != 0 &&
         (attributes & kFileAttributeReparsePoint) == 0;
}

bool SetFileAttributesRedir(bool redirectionOff, const std::string& name, uint32_t attributes) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  struct stat st;
  if (lstat(name.c_str(), &st) != 0) return failOn(name);
  if (S_ISLNK(st.st_mode)) return true;  // links carry no permissions of their own
  // Only the read-only bit has a POSIX meaning: the owner's write permission.
  mode_t mode = st.st_mode & 07777;
  if (attributes & kFileAttributeReadOnly) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  if (chmod(name.c_str(), mode) != 0) return fail();
  return true;
}

bool MoveFileRedir(bool redirectionOff, const std::string& existingFile, const std::string& newFile) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  // MoveFile never replaces: an existing target is an error.
  struct stat st;
  if (lstat(newFile.c_str(), &st) == 0) {
    lastError = kErrorAlreadyExists;
    return false;
  }
  if (rename(existingFile.c_str(), newFile.c_str()) != 0) return failOn(existingFile);
  return true;
}

bool MoveFileExRedir(bool redirectionOff, const std::string& existingFile, const char* newFile, uint32_t flags) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  (void)existingFile;
  (void)newFile;
  (void)flags;
  // There is no restart-time rename outside Windows.
  lastError = kErrorInvalidFunction;
  return false;
}

bool RemoveDirectoryRedir(bool redirectionOff, const std::string& dir) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  struct stat st;
  if (lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Removing a junction removes the link, never the target.
    if (unlink(dir.c_str()) != 0) return failOn(dir);
    return true;
  }
  if (rmdir(dir.c_str()) != 0) return failOn(dir);
  return true;
}

bool FindFilesRedir(bool redirectionOff, const std::string& pattern,
                    const std::function<bool(const FoundFile&)>& each) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  const std::string folder = folderOf(pattern);
  const size_t slash = pattern.rfind('/');
  const std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    fail();
    if (lastError == kErrorFileNotFound) lastError = kErrorPathNotFound;
    return false;
  }
  const std::string prefix = AddPathSeparator(folder);
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (fnmatch(namePattern.c_str(), name.c_str(), 0) != 0) continue;
    uint32_t attributes = kFileAttributeDirectory;
    uint64_t size = 0;
    if (name != "." && name != "..") {
      const uint32_t saved = lastError;
      attributes = GetFileAttributesRedir(false, prefix + name);
      lastError = saved;
      if (attributes == kInvalidFileAttributes) continue;  // gone since the listing
      struct stat info;
      if ((attributes & kFileAttributeDirectory) == 0 && stat((prefix + name).c_str(), &info) == 0) {
        size = uint64_t(info.st_size);
      }
    }
    if (!each(FoundFile{name, attributes, size})) break;
  }
  closedir(dir);
  return true;
}

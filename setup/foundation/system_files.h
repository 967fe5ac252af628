// Files and folders as the system has them. Calls that take redirectionOff
// switch 64-bit file-system redirection off around themselves when it is
// true, and fail at once with error 1 where the system has no switch. A
// failing call returns false (or the failure value it names) and leaves its
// Windows error code in LastError().
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "setup/foundation/system_codes.h"

enum class FileCreateDisposition { CreateAlways, CreateNew, OpenExisting, OpenAlways, TruncateExisting };
enum class FileAccess { Read, Write, ReadWrite };
enum class FileSharing { None, Read, Write, ReadWrite };
enum class FileSeekOrigin { Begin, Current, End };

struct FoundFile {
  std::string name;  // without its folder
  uint32_t attributes = 0;
  uint64_t size = 0;  // of a file; 0 for a folder
};

// An open file of one SystemFiles; 0 is none.
using SystemFileHandle = uintptr_t;

// The calls are not named as the Win32 functions are (CopyFile, DeleteFile):
// windows.h makes those names macros, which would rename the calls in some
// files and not in others.
class SystemFiles {
 public:
  virtual ~SystemFiles() = default;

  // The code of the latest failure of this facet's calls.
  virtual uint32_t LastError() = 0;

  // kInvalidFileAttributes on failure.
  virtual uint32_t GetAttributes(bool redirectionOff, const std::string& name) = 0;
  virtual bool SetAttributes(bool redirectionOff, const std::string& name, uint32_t attributes) = 0;
  virtual bool CreateFolder(bool redirectionOff, const std::string& dir) = 0;
  virtual bool RemoveFolder(bool redirectionOff, const std::string& dir) = 0;
  virtual bool Copy(bool redirectionOff, const std::string& existingFile, const std::string& newFile,
                        bool failIfExists) = 0;
  // Never replaces an existing newFile.
  virtual bool Move(bool redirectionOff, const std::string& existingFile, const std::string& newFile) = 0;
  // MoveFileEx: newFile null deletes; kMoveFileDelayUntilReboot leaves the
  // move to the next restart (natively there is none: error 1).
  virtual bool MoveWithFlags(bool redirectionOff, const std::string& existingFile, const std::string* newFile,
                          uint32_t flags) = 0;
  virtual bool Delete(bool redirectionOff, const std::string& file) = 0;
  // Moves from over to in one call, replacing a file there, so that `to` is
  // never missing or half-written; a failing call leaves both as they were.
  // Windows refuses a read-only `to` (5), but not every system that copies
  // its calls does: callers that must not replace one check the attribute.
  virtual bool Replace(bool redirectionOff, const std::string& from, const std::string& to) = 0;
  // Last-write times in 100-ns units since 1601, UTC.
  virtual bool LastWriteTime(bool redirectionOff, const std::string& name, uint64_t& fileTime) = 0;
  virtual bool SetLastWriteTime(bool redirectionOff, const std::string& name, uint64_t fileTime) = 0;
  // Calls `each` for every match of a pattern ("folder\*" or "folder\name*"),
  // "." and ".." included, until it returns false. False when the search could
  // not start; "no match" is not a failure.
  virtual bool FindFiles(bool redirectionOff, const std::string& pattern,
                         const std::function<bool(const FoundFile&)>& each) = 0;
  // The full path of a name; the name itself when the system cannot expand it.
  virtual std::string ExpandName(const std::string& name) = 0;
  // The short (8.3) form of a path; the path unchanged when the system has
  // none or the call fails.
  virtual std::string ShortName(bool redirectionOff, const std::string& name) = 0;
  // The fixed version numbers of a file's version resource.
  virtual bool VersionNumbers(bool redirectionOff, const std::string& file, uint32_t& versionMS,
                              uint32_t& versionLS) = 0;
  // Free and total bytes of the disk that holds path.
  virtual bool DiskSpace(bool redirectionOff, const std::string& path, uint64_t& freeBytes,
                         uint64_t& totalBytes) = 0;
  // Without a trailing separator; empty when the system has no such folder.
  virtual std::string WindowsFolder() = 0;
  virtual std::string SystemFolder() = 0;
  // The 32-bit system folder of 64-bit Windows.
  virtual std::string SysWow64Folder() = 0;

  // Open files. Read gives fewer bytes only at the end (a pipe: what it
  // has; a pipe whose writer has gone reads as its end). Writes report the
  // count written. Close never fails and takes 0.
  virtual bool Open(bool redirectionOff, const std::string& name, FileCreateDisposition disposition,
                    FileAccess access, FileSharing sharing, SystemFileHandle& file) = 0;
  virtual bool Read(SystemFileHandle file, void* buffer, uint32_t count, uint32_t& done) = 0;
  virtual bool Write(SystemFileHandle file, const void* buffer, uint32_t count, uint32_t& done) = 0;
  // A negative resulting position fails with kErrorNegativeSeek.
  virtual bool Seek(SystemFileHandle file, int64_t offset, FileSeekOrigin origin, uint64_t& position) = 0;
  virtual bool Size(SystemFileHandle file, uint64_t& size) = 0;
  // Cuts the file at the current position.
  virtual bool Truncate(SystemFileHandle file) = 0;
  // To the disk, so later writes cannot overtake earlier ones.
  virtual bool Flush(SystemFileHandle file) = 0;
  virtual void Close(SystemFileHandle file) = 0;
};

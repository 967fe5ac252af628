// File operations that take the redirection switch as their first argument.
// With redirectionOff false each is the plain system call; with true, 64-bit
// file-system redirection is off around the call, or, where the system has no
// switch, the call fails at once with last error 1 and its failure value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "setup/foundation/system_files.h"

// The failing call's error code, as GetLastError has it (natively a
// per-thread value holding the Windows code for the POSIX error).
uint32_t LastErrorCode();
void SetLastErrorCode(uint32_t code);

// Path separator of the build: '\\' on Windows, '/' natively.
char PathSeparator();
std::string AddPathSeparator(const std::string& path);     // unless it ends in one
std::string RemovePathSeparator(const std::string& path);  // all trailing ones
// The full path of a name; the name itself when the system cannot expand it.
std::string ExpandFileName(const std::string& name);

bool CreateDirectoryRedir(bool redirectionOff, const std::string& dir);
bool CopyFileRedir(bool redirectionOff, const std::string& existingFile, const std::string& newFile,
                   bool failIfExists);
bool DeleteFileRedir(bool redirectionOff, const std::string& file);
bool DirExistsRedir(bool redirectionOff, const std::string& dir);
bool FileOrDirExistsRedir(bool redirectionOff, const std::string& name);
bool FileExistsRedir(bool redirectionOff, const std::string& file);
// True for an existing folder that is not a junction or other reparse point.
bool DirExistsAndIsNotReparsePointRedir(bool redirectionOff, const std::string& dir);
uint32_t GetFileAttributesRedir(bool redirectionOff, const std::string& name);
bool SetFileAttributesRedir(bool redirectionOff, const std::string& name, uint32_t attributes);
bool MoveFileRedir(bool redirectionOff, const std::string& existingFile, const std::string& newFile);
// newFile null: the file is deleted (with MOVEFILE_DELAY_UNTIL_REBOOT).
bool MoveFileExRedir(bool redirectionOff, const std::string& existingFile, const char* newFile, uint32_t flags);
bool RemoveDirectoryRedir(bool redirectionOff, const std::string& dir);

// Calls `each` for every match of a pattern ("folder\*" or "folder\name*"),
// "." and ".." included, until it returns false. False when the search could
// not start (the last error says why); "no match" is not a failure.
bool FindFilesRedir(bool redirectionOff, const std::string& pattern,
                    const std::function<bool(const FoundFile&)>& each);


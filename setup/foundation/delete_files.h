// Deleting files and file trees: retries for files in use, and a tree walk
// that never enters a junction (or any other reparse-point folder), so that
// removing a folder can never remove the files a link points to.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "setup/foundation/system_files.h"

// Up to `attempts` deletions, pausing firstPauseMs before the second and
// laterPauseMs before each later one; a missing file or folder (2, 3) ends the
// attempts at once. True when the file was deleted; else the facet's last
// error says why.
bool DeleteFileWithRetries(SystemFiles& files, bool redirectionOff, const std::string& file, int attempts,
                           uint32_t firstPauseMs, uint32_t laterPauseMs);
// The same with the deletion and the pause handed in; deleteOnce gives 0 when
// the file went, else the error code.
bool DeleteFileWithRetriesUsing(const std::function<uint32_t()>& deleteOnce,
                                const std::function<void(uint32_t ms)>& pause, int attempts, uint32_t firstPauseMs,
                                uint32_t laterPauseMs);

// Called instead of deleting a file or removing a folder; the result counts
// as the outcome.
using TDeleteFileProc = bool (*)(bool redirectionOff, const std::string& fileName, void* context);
using TDeleteDirProc = bool (*)(bool redirectionOff, const std::string& dirName, void* context);

// With deleteFiles: the entries of the folder (isFolder) or the matches of the
// pattern `path` are deleted (through fileProc when given), read-only ones too,
// subfolders only with intoSubfolders; a folder that is a reparse point is
// never entered. With isFolder the folder itself is then removed (through
// dirProc when given). True when every outcome was.
bool DeleteFilesAndFolders(SystemFiles& files, bool redirectionOff, const std::string& path, bool isFolder,
                           bool deleteFiles, bool intoSubfolders, void* context, TDeleteFileProc fileProc,
                           TDeleteDirProc dirProc);

// What the walk does to the file system: a view of the files facet, which a
// caller may narrow (the reverse run lets it change only what lies inside the
// folder a record names) and tests may replace.
struct TTreeOps {
  std::function<uint32_t(const std::string& name)> attributes;
  std::function<bool(const std::string& pattern, const std::function<bool(const FoundFile&)>& each)> find;
  std::function<bool(const std::string& name, uint32_t attributes)> setAttributes;
  std::function<bool(const std::string& file)> deleteFile;
  std::function<bool(const std::string& dir)> removeDir;
};
TTreeOps TreeOpsOf(SystemFiles& files, bool redirectionOff);
bool DeleteFilesAndFoldersWith(const TTreeOps& ops, bool redirectionOff, const std::string& path, bool isFolder,
                               bool deleteFiles, bool intoSubfolders, void* context, TDeleteFileProc fileProc,
                               TDeleteDirProc dirProc);

// True when the folder holds nothing but "." and ".."; false when it cannot
// be searched.
bool IsFolderEmpty(SystemFiles& files, bool redirectionOff, const std::string& dir);

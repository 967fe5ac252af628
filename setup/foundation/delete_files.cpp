// Deletion with retries and the tree walk, on the redirection-aware file
// operations.
#include "setup/foundation/delete_files.h"

#include <chrono>
#include <thread>

#include "setup/foundation/file_class.h"

bool DeleteFileWithRetriesUsing(const std::function<bool()>& deleteOnce, const std::function<void(uint32_t ms)>& pause,
                                int attempts, uint32_t firstPauseMs, uint32_t laterPauseMs) {
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    if (attempt == 2) pause(firstPauseMs);
    if (attempt > 2) pause(laterPauseMs);
    if (deleteOnce()) return true;
    const uint32_t error = LastErrorCode();
    if (error == kErrorFileNotFound || error == kErrorPathNotFound) return false;
  }
  return false;
}

bool DeleteFileWithRetries(bool redirectionOff, const std::string& file, int attempts, uint32_t firstPauseMs,
                           uint32_t laterPauseMs) {
  return DeleteFileWithRetriesUsing([&] { return DeleteFileRedir(redirectionOff, file); },
                                    [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); },
                                    attempts, firstPauseMs, laterPauseMs);
}

TTreeOps RealTreeOps(bool redirectionOff) {
  return TTreeOps{
      [=](const std::string& name) { return GetFileAttributesRedir(redirectionOff, name); },
      [=](const std::string& pattern, const std::function<bool(const FoundFile&)>& each) {
        return FindFilesRedir(redirectionOff, pattern, each);
      },
      [=](const std::string& name, uint32_t attributes) {
        return SetFileAttributesRedir(redirectionOff, name, attributes);
      },
      [=](const std::string& file) { return DeleteFileRedir(redirectionOff, file); },
      [=](const std::string& dir) { return RemoveDirectoryRedir(redirectionOff, dir); },
  };
}

namespace {
bool isSeparator(char c) { return c == PathSeparator() || c == '/'; }

// The folder part of a pattern, with its separator; empty for a bare name.
std::string patternFolder(const std::string& pattern) {
  for (size_t i = pattern.size(); i > 0; --i) {
    if (isSeparator(pattern[i - 1])) return pattern.substr(0, i);
  }
  return {};
}
}  // namespace

bool DeleteFilesAndFoldersWith(const TTreeOps& ops, bool redirectionOff, const std::string& path, bool isFolder,
                               bool deleteFiles, bool intoSubfolders, void* context, TDeleteFileProc fileProc,
                               TDeleteDirProc dirProc) {
  bool result = true;
  bool enter = deleteFiles && !isFolder;
  if (deleteFiles && isFolder) {
    // A junction's entries are its target's: the folder is removed as a link
    // below, never emptied.
    const uint32_t attributes = ops.attributes(path);
    enter = attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) != 0 &&
            (attributes & kFileAttributeReparsePoint) == 0;
  }
  if (enter) {
    const std::string pattern = isFolder ? AddPathSeparator(path) + "*" : path;
    const std::string folder = isFolder ? AddPathSeparator(path) : patternFolder(path);
    // The whole listing first: deleting while a search is open on the same
    // folder may skip entries.
    std::vector<FoundFile> entries;
    ops.find(pattern, [&](const FoundFile& f) {
      if (f.name != "." && f.name != "..") entries.push_back(f);
      return true;
    });
    for (const FoundFile& entry : entries) {
      const std::string full = folder + entry.name;
      const bool isDir = (entry.attributes & kFileAttributeDirectory) != 0;
      if ((entry.attributes & kFileAttributeReadOnly) != 0 && (!isDir || intoSubfolders)) {
        ops.setAttributes(full, entry.attributes & ~kFileAttributeReadOnly);
      }
      if (isDir) {
        if (intoSubfolders) {
          result &= DeleteFilesAndFoldersWith(ops, redirectionOff, full, true, true, true, context, fileProc, dirProc);
        }
      } else if (fileProc != nullptr) {
        result &= fileProc(redirectionOff, full, context);
      } else {
        result &= ops.deleteFile(full);
      }
    }
  }
  if (isFolder) {
    if (dirProc != nullptr) {
      result &= dirProc(redirectionOff, path, context);
    } else {
      result &= ops.removeDir(path);
    }
  }
  return result;
}

bool DeleteFilesAndFolders(bool redirectionOff, const std::string& path, bool isFolder, bool deleteFiles,
                           bool intoSubfolders, void* context, TDeleteFileProc fileProc, TDeleteDirProc dirProc) {
  return DeleteFilesAndFoldersWith(RealTreeOps(redirectionOff), redirectionOff, path, isFolder, deleteFiles,
                                   intoSubfolders, context, fileProc, dirProc);
}

bool IsFolderEmpty(bool redirectionOff, const std::string& dir) {
  bool empty = true;
  const bool searched = FindFilesRedir(redirectionOff, AddPathSeparator(dir) + "*", [&](const FoundFile& f) {
    if (f.name == "." || f.name == "..") return true;
    empty = false;
    return false;
  });
  return searched && empty;
}

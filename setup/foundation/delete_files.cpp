// Deletion with retries and the tree walk, on the files facet.
#include "setup/foundation/delete_files.h"

#include <chrono>
#include <thread>

#include "setup/foundation/file_ops.h"

bool DeleteFileWithRetriesUsing(const std::function<uint32_t()>& deleteOnce,
                                const std::function<void(uint32_t ms)>& pause, int attempts, uint32_t firstPauseMs,
                                uint32_t laterPauseMs) {
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    if (attempt == 2) pause(firstPauseMs);
    if (attempt > 2) pause(laterPauseMs);
    const uint32_t error = deleteOnce();
    if (error == 0) return true;
    if (error == kErrorFileNotFound || error == kErrorPathNotFound) return false;
  }
  return false;
}

bool DeleteFileWithRetries(SystemFiles& files, bool redirectionOff, const std::string& file, int attempts,
                           uint32_t firstPauseMs, uint32_t laterPauseMs) {
  return DeleteFileWithRetriesUsing(
      [&]() -> uint32_t { return files.Delete(redirectionOff, file) ? 0 : files.LastError(); },
      [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }, attempts, firstPauseMs,
      laterPauseMs);
}

TTreeOps TreeOpsOf(SystemFiles& files, bool redirectionOff) {
  return TTreeOps{
      [&files, redirectionOff](const std::string& name) { return files.GetAttributes(redirectionOff, name); },
      [&files, redirectionOff](const std::string& pattern, const std::function<bool(const FoundFile&)>& each) {
        return files.FindFiles(redirectionOff, pattern, each);
      },
      [&files, redirectionOff](const std::string& name, uint32_t attributes) {
        return files.SetAttributes(redirectionOff, name, attributes);
      },
      [&files, redirectionOff](const std::string& file) { return files.Delete(redirectionOff, file); },
      [&files, redirectionOff](const std::string& dir) { return files.RemoveFolder(redirectionOff, dir); },
  };
}

namespace {
// Either separator, on every platform: patterns come from Windows paths (a
// setup's entries, the uninstall log) as well as from the platform's own.
bool isSeparator(char c) { return c == '\\' || c == '/'; }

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

bool DeleteFilesAndFolders(SystemFiles& files, bool redirectionOff, const std::string& path, bool isFolder,
                           bool deleteFiles, bool intoSubfolders, void* context, TDeleteFileProc fileProc,
                           TDeleteDirProc dirProc) {
  return DeleteFilesAndFoldersWith(TreeOpsOf(files, redirectionOff), redirectionOff, path, isFolder, deleteFiles,
                                   intoSubfolders, context, fileProc, dirProc);
}

bool IsFolderEmpty(SystemFiles& files, bool redirectionOff, const std::string& dir) {
  bool empty = true;
  const bool searched = files.FindFiles(redirectionOff, AddPathSeparator(dir) + "*", [&](const FoundFile& f) {
    if (f.name == "." || f.name == "..") return true;
    empty = false;
    return false;
  });
  return searched && empty;
}

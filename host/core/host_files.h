// The file system as the host's commands see it: files, folders and
// listings, the process's current folder that relative paths are taken
// against (which commands change and restore), and where the program and
// the temporary folder lie.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A file open for writing. Close reports whether everything written reached
// the file; a file dropped without Close is closed and counts as failed.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual bool Write(std::string_view bytes) = 0;
  virtual bool Close() = 0;
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Bytes read into buffer; 0 at the end; -1 on a read error.
  virtual std::ptrdiff_t Read(char* buffer, std::size_t size) = 0;
};

struct FoundFile {
  std::string name;  // the bare name, as the system reports it
  bool folder = false;
};

enum class PathKind { kMissing, kFile, kFolder };

enum class OutputMode {
  kCreateNew,  // fails when the file exists
  kAppend,     // created when missing, written at its end
  kOverwrite,  // an existing file, emptied; fails when there is none
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  virtual std::string ExecutablePath() = 0;   // full path of the running program
  virtual std::string TemporaryFolder() = 0;  // as the system gives it
  virtual std::string FullPath(const std::string& path) = 0;  // against the current folder
  virtual std::string CurrentFolder() = 0;
  virtual bool SetCurrentFolder(const std::string& path) = 0;

  // Files written are opened without sharing. Null when a file cannot be opened.
  virtual std::unique_ptr<OutputFile> OpenOutput(const std::string& path, OutputMode mode) = 0;
  virtual std::unique_ptr<InputFile> OpenInput(const std::string& path) = 0;
  // Moves from over to, replacing an existing to; false when nothing moved.
  virtual bool RenameReplacing(const std::string& from, const std::string& to) = 0;
  virtual bool RemoveFile(const std::string& path) = 0;
  // Gives to the attributes of from (hidden, system and the like; never
  // read-only) and marks it changed; false when either file is missing.
  virtual bool CopyAttributes(const std::string& from, const std::string& to) = 0;

  virtual PathKind KindOf(const std::string& path) = 0;
  virtual bool CreateFolder(const std::string& path) = 0;  // one level
  virtual bool RemoveFolder(const std::string& path) = 0;  // only an empty one
  virtual bool CopyFileReplacing(const std::string& from, const std::string& to) = 0;
  // Moves a file; fails when to exists.
  virtual bool MoveFileKeeping(const std::string& from, const std::string& to) = 0;
  // Entries matching a wildcard pattern (with its folder, if any), without
  // "." and "..", in the system's order.
  virtual std::vector<FoundFile> FindFiles(const std::string& pattern) = 0;
};

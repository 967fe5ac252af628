// What the host's commands need from the system: paths, the clock, files,
// file dialogs and a message box. The Win32 program implements it; tests hand
// in a fake that can fail any step.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct LocalTime {
  int hour = 0;  // 0-23
  int minute = 0;
  int second = 0;
};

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

enum class OutputMode {
  kCreateNew,  // fails when the file exists
  kAppend,     // created when missing, written at its end
};

// Pairs of description and pattern separated by "|", ending in "||".
struct FileDialogOptions {
  std::string filter;
  std::string defaultExtension;  // without the dot
};

class HostSystem {
 public:
  virtual ~HostSystem() = default;

  virtual std::string ExecutablePath() = 0;   // full path of the running program
  virtual std::string TemporaryFolder() = 0;  // as the system gives it
  virtual std::string FullPath(const std::string& path) = 0;  // against the current folder
  virtual LocalTime Now() = 0;

  // Files written are opened without sharing. Null when a file cannot be opened.
  virtual std::unique_ptr<OutputFile> OpenOutput(const std::string& path, OutputMode mode) = 0;
  virtual std::unique_ptr<InputFile> OpenInput(const std::string& path) = 0;
  // Moves from over to, replacing an existing to; false when nothing moved.
  virtual bool RenameReplacing(const std::string& from, const std::string& to) = 0;
  virtual bool RemoveFile(const std::string& path) = 0;

  // Modal dialogs owned by the main window; empty when cancelled.
  // The open dialog only accepts an existing file; the save dialog only an
  // existing folder and asks before an existing file is replaced.
  virtual std::optional<std::string> ChooseFileToOpen(const FileDialogOptions& options) = 0;
  virtual std::optional<std::string> ChooseFileToSave(const FileDialogOptions& options) = 0;
  // A modal box with an OK button and the application's name as caption.
  virtual void ShowMessage(const std::string& text) = 0;
};

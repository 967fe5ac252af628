// What the host's commands need from the system: paths, the clock, files,
// file dialogs and a message box. The Win32 program implements it; tests hand
// in a fake that can fail any step.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct LocalTime {
  int hour = 0;  // 0-23
  int minute = 0;
  int second = 0;
};

struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;   // 0-23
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

// A child process the host started. Dropping it closes the handle; the
// process itself goes on.
class HostProcess {
 public:
  virtual ~HostProcess() = default;
  virtual void Wait() = 0;                   // until it ends, no time limit
  virtual bool WaitFor(int milliseconds) = 0;  // true when it has ended
  virtual bool Terminate(int exitCode) = 0;    // false when it had ended already
  virtual int ExitCode() = 0;                  // valid once ended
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
  // Gives to the attributes of from (hidden, system and the like; never
  // read-only) and marks it changed; false when either file is missing.
  virtual bool CopyAttributes(const std::string& from, const std::string& to) = 0;

  // Folders, copies and listings for the package, media and clean-up
  // commands. Relative paths are taken against the process's current folder,
  // which these commands change and restore.
  virtual std::string CurrentFolder() = 0;
  virtual bool SetCurrentFolder(const std::string& path) = 0;
  virtual PathKind KindOf(const std::string& path) = 0;
  virtual bool CreateFolder(const std::string& path) = 0;  // one level
  virtual bool RemoveFolder(const std::string& path) = 0;  // only an empty one
  virtual bool CopyFileReplacing(const std::string& from, const std::string& to) = 0;
  // Moves a file; fails when to exists.
  virtual bool MoveFileKeeping(const std::string& from, const std::string& to) = 0;
  // Entries matching a wildcard pattern (with its folder, if any), without
  // "." and "..", in the system's order.
  virtual std::vector<FoundFile> FindFiles(const std::string& pattern) = 0;
  // Whole seconds since 1970, UTC.
  virtual long long SecondsSince1970() = 0;
  // Date and time read at one instant, so a name stamped at midnight never
  // mixes two days. The default takes SecondsSince1970 as the local time.
  virtual LocalDateTime LocalDateAndTime() {
    long long seconds = SecondsSince1970();
    long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    long long rest = seconds - days * 86400;
    // Days to a civil date (proleptic Gregorian), eras of 400 years.
    long long z = days + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long dayOfEra = z - era * 146097;
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long long monthIndex = (5 * dayOfYear + 2) / 153;  // from March
    LocalDateTime now;
    now.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    now.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    now.year = static_cast<int>(yearOfEra + era * 400 + (now.month <= 2 ? 1 : 0));
    now.hour = static_cast<int>(rest / 3600);
    now.minute = static_cast<int>(rest / 60 % 60);
    now.second = static_cast<int>(rest % 60);
    return now;
  }

  // Starts a command line (program path first) as a new process with no
  // console window, inheritable handles, this process's environment and
  // current folder. Null when it could not be started.
  virtual std::unique_ptr<HostProcess> RunHidden(const std::string& commandLine) = 0;

  // Modal dialogs owned by the main window; empty when cancelled.
  // The open dialog only accepts an existing file; the save dialog only an
  // existing folder and asks before an existing file is replaced.
  virtual std::optional<std::string> ChooseFileToOpen(const FileDialogOptions& options) = 0;
  virtual std::optional<std::string> ChooseFileToSave(const FileDialogOptions& options) = 0;
  // A modal box with an OK button and the application's name as caption.
  virtual void ShowMessage(const std::string& text) = 0;
};

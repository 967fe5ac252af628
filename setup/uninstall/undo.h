// The reverse run of an uninstall log: programs to run first, then shared
// counts and unregistrations, then every other record newest first. The run
// talks to the system only through TUndoSystem, so it is tested with fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/registry_view.h"
#include "setup/foundation/system_text.h"
#include "setup/uninstall/uninstall_log.h"

// Registry results as Windows numbers them.
inline constexpr int32_t kRegSuccess = 0;
inline constexpr int32_t kRegFileNotFound = 2;
inline constexpr int32_t kRegAccessDenied = 5;
inline constexpr int32_t kRegDirNotEmpty = 145;

// Show commands as Windows numbers them.
inline constexpr int kShowHide = 0;
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMaximized = 3;
inline constexpr int kShowMinNoActive = 7;

enum class TWaitMode { NoWait, UntilTerminated, UntilIdle };

// Setting or removing one value: whether the key opened, and if so whether
// the change was made.
enum class TRegValueOutcome { KeyNotOpened, Done, Failed };

// Everything the reverse run does to the system. Failures are reported by
// results with the error in LastError(), except where a function says it
// raises.
class TUndoSystem {
 public:
  virtual ~TUndoSystem() = default;

  virtual uint32_t LastError() = 0;
  virtual bool IsNT() = 0;
  virtual void SetCurrentDirToSystem() = 0;
  // The Windows folder, the system folder(s) and the Program Files folder(s):
  // folders no record may delete itself.
  virtual std::vector<std::string> ProtectedFolders() = 0;

  virtual uint32_t GetFileAttributes(bool redirectionOff, const std::string& name) = 0;
  virtual bool SetFileAttributes(bool redirectionOff, const std::string& name, uint32_t attributes) = 0;
  virtual bool DeleteFile(bool redirectionOff, const std::string& file) = 0;
  virtual bool RemoveDirectory(bool redirectionOff, const std::string& dir) = 0;
  virtual bool FindFiles(bool redirectionOff, const std::string& pattern,
                         const std::function<bool(const FoundFile&)>& each) = 0;
  virtual std::string ExpandFileName(const std::string& name) = 0;
  // Deletion at the next restart; raises on failure.
  virtual void ScheduleRestartDelete(bool redirectionOff, const std::string& path) = 0;
  // A folder's deletion at the next restart, full path, mapped to the 32-bit
  // system folder unless redirection is off; false with LastError().
  virtual bool ScheduleRestartDeleteFolder(bool redirectionOff, const std::string& dir) = 0;

  // Registry results are Windows error codes.
  virtual int32_t RegDeleteKeyTree(TRegView view, uint32_t rootKey, const std::string& key) = 0;
  virtual int32_t RegDeleteEmptyKey(TRegView view, uint32_t rootKey, const std::string& key) = 0;
  virtual TRegValueOutcome RegBlankValue(TRegView view, uint32_t rootKey, const std::string& key,
                                         const std::string& value) = 0;
  // Done also when the key opened but the value was not there.
  virtual TRegValueOutcome RegRemoveValue(TRegView view, uint32_t rootKey, const std::string& key,
                                          const std::string& value) = 0;

  // An empty file name is the system profile (WIN.INI).
  virtual void IniDeleteKey(const std::string& file, const std::string& section, const std::string& key) = 0;
  virtual bool IniSectionHasKeys(const std::string& file, const std::string& section) = 0;
  virtual void IniRemoveSection(const std::string& file, const std::string& section) = 0;

  // True when the count reached zero; raises when the key cannot be opened.
  virtual bool ReleaseSharedFileUse(TRegView view, const std::string& file) = 0;
  // Raise on failure.
  virtual void UnregisterComServer(bool is64Bit, const std::string& file) = 0;
  virtual void UnregisterTypeLibrary(bool is64Bit, const std::string& file) = 0;
  // The font's value under the Fonts key, its resource, and the change broadcast.
  virtual void RemoveFont(const std::string& fontName, const std::string& fontFile) = 0;

  // False with LastError() when the program could not be started.
  virtual bool ShellExecuteOpen(const std::string& file, const std::string& parameters,
                                const std::string& workingDir, int showCommand, TWaitMode wait) = 0;
  virtual bool CreateProcessRun(bool redirectionOff, const std::string& file, const std::string& parameters,
                                const std::string& workingDir, int showCommand, TWaitMode wait) = 0;

  virtual void NotifyShellFileDeleted(const std::string& file) = 0;
  virtual void NotifyShellFolderRemoved(const std::string& dir) = 0;
  virtual void NotifyShellFolderChanged(const std::string& dir) = 0;
  virtual void NotifyShellAssociationsChanged() = 0;
  virtual void BroadcastEnvironmentChange() = 0;
};

// Called by the uninstaller after the records: it deletes the data files.
using TDataFilesCallback = std::function<void()>;

// Returns RemovedAll. fromUninstaller false is the rollback of a failed
// installation (no programs are run, files that existed before or are kept
// in a rollback stay). Records leave the log as they are handled. A record
// whose path UnsafeRecordPathReason refuses is logged and not acted on, and
// makes the result false; a pattern record is judged by its folder, which may
// be a root or protected folder only when the record names one file there.
bool RunUninstallRecords(TUninstallLog& log, TUndoSystem& system, bool fromUninstaller,
                         const TDataFilesCallback& dataFilesCallback = nullptr);

// Why a path in a record is not acted on; nullptr when it may be.
// Refused: empty, relative (also drive-relative such as "C:x" or "\x"), a
// drive or share root, with "." or ".." parts or wildcards, or one of the
// protected folders itself. A byte after a lead byte separates nothing.
const char* UnsafeRecordPathReason(const std::string& path, const std::vector<std::string>& protectedFolders,
                                   const TLeadBytes& leadBytes = SystemLeadBytes());

// The command line of a process start: the file in quotes, then the
// parameters; batch files through the command interpreter.
std::string ProcessCommandLine(const std::string& file, const std::string& parameters, bool isNT,
                               const std::string& systemDir, const std::string& windowsDir);
// From a utRunProgram record's flags.
int RunShowCommand(int32_t runFlags);

// The uninstaller's question whether a shared file no one uses any more may
// go: silent runs answer yes; "to all" answers are remembered. Each answer is
// logged.
enum class TSharedFileAnswer { Yes, YesToAll, No, NoToAll };
class TSharedFileQuestion {
 public:
  TSharedFileQuestion(bool silent, std::function<TSharedFileAnswer(const std::string& file)> ask)
      : silent_(silent), ask_(std::move(ask)) {}
  bool Confirm(const std::string& file);

 private:
  bool silent_;
  std::function<TSharedFileAnswer(const std::string& file)> ask_;
  bool answeredForAll_ = false;
  bool answerForAll_ = false;
};

#ifdef _WIN32
// The system as it is.
TUndoSystem& RealUndoSystem();
#endif

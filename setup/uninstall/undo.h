// The reverse run of an uninstall log: programs to run first, then shared
// counts and unregistrations, then every other record newest first. The run
// talks to the system only through the facets and the services it is
// handed, so it is tested with fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "setup/foundation/system_api.h"
#include "setup/foundation/system_text.h"
#include "setup/uninstall/uninstall_log.h"

// What the reverse run needs beyond the system's plain calls: the folders no
// record may delete, COM servers and type libraries unregistered through
// helper programs, and deletions at the next restart, which take the pending
// renames (WININIT.INI before NT) and the system-folder mapping.
class TUndoServices {
 public:
  virtual ~TUndoServices() = default;

  virtual bool IsNT() = 0;
  // The Windows folder, the system folder(s) and the Program Files folder(s).
  virtual std::vector<std::string> ProtectedFolders() = 0;
  // Raise on failure.
  virtual void UnregisterComServer(bool is64Bit, const std::string& file) = 0;
  virtual void UnregisterTypeLibrary(bool is64Bit, const std::string& file) = 0;
  // Deletion at the next restart; raises on failure.
  virtual void ScheduleRestartDelete(bool redirectionOff, const std::string& path) = 0;
  // A folder's deletion at the next restart, full path, mapped to the 32-bit
  // system folder unless redirection is off; 0 or the error code.
  virtual uint32_t ScheduleRestartDeleteFolder(bool redirectionOff, const std::string& dir) = 0;
};

// Called by the uninstaller after the records: it deletes the data files.
using TDataFilesCallback = std::function<void()>;

// Returns RemovedAll. fromUninstaller false is the rollback of a failed
// installation (no programs are run, files that existed before or are kept
// in a rollback stay). Records leave the log as they are handled. A record
// whose path UnsafeRecordPathReason refuses is logged and not acted on, and
// makes the result false; a pattern record is judged by its folder, which may
// be a root or protected folder only when the record names one file there.
bool RunUninstallRecords(TUninstallLog& log, const SystemApi& system, TUndoServices& services, bool fromUninstaller,
                         const TDataFilesCallback& dataFilesCallback = nullptr);

// A record a rollback passes over: it undoes more than the failed
// installation did (a key or value that was there before it).
using TRollbackSkip = std::function<bool(const TUninstallRecord&)>;
// The rollback of a failed installation: RunUninstallRecords with
// fromUninstaller false, except that the records skip names are removed
// unhandled.
bool RollBackUninstallRecords(TUninstallLog& log, const SystemApi& system, TUndoServices& services,
                              const TRollbackSkip& skip);

// Why a path in a record is not acted on; nullptr when it may be.
// Refused: empty, relative (also drive-relative such as "C:x" or "\x"), a
// drive or share root, with "." or ".." parts or wildcards, or one of the
// protected folders itself. A byte after a lead byte separates nothing.
const char* UnsafeRecordPathReason(const std::string& path, const std::vector<std::string>& protectedFolders,
                                   const TLeadBytes& leadBytes = SystemLeadBytes());

// Why the path of a utDeleteTree record with these flags is not acted on, as
// the reverse run judges it: a folder record by its path, a file name or
// pattern by its folder, which may be a root or protected folder only when
// the record names one file there. nullptr when it may be.
const char* UnsafeDeleteTreePathReason(const std::string& path, int32_t deleteTreeFlags,
                                       const std::vector<std::string>& protectedFolders,
                                       const TLeadBytes& leadBytes = SystemLeadBytes());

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

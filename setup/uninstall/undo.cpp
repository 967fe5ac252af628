// The reverse run of an uninstall log over the system's facets: three passes
// newest first, the per-record error handling, and the refusal of records
// whose paths could reach beyond what an installation can have made.
#include "setup/uninstall/undo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "setup/foundation/delete_files.h"
#include "setup/foundation/errors.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/shared_files.h"
#include "setup/foundation/system_text.h"

namespace {

// Takes the records of an uninstall log from newest to oldest, reverses each one and erases it
// from the log. Both entry points build one TReverseRun, which runs logged programs (uninstaller
// only), drops records a rollback is told to skip, releases shared counts and unregisters files,
// and finally deletes whatever the remaining records name. The passes talk through the log: a file
// record left by the second pass is one the last pass may handle. Folder lists filled along the
// way drive later refreshes, retries and restart deletions. A step that throws normally just turns
// the shared result false, and the run goes on.
const char* const kReasonRoot = "a drive or share root";
const char* const kReasonProtected = "a protected system folder";

// Logged paths are in the code page of the system that installed them.
std::string withoutTrailingSeparators(const std::string& path) { return RemoveBackslash(path, SystemLeadBytes()); }
std::string folderOf(const std::string& path) { return PathExtractDir(path, SystemLeadBytes()); }
std::string lowerExtension(const std::string& path) {
  return AsciiLowerCase(PathExtractExt(path, SystemLeadBytes()));
}
std::string changeExtension(const std::string& path, const std::string& ext) {
  return PathChangeExt(path, ext, SystemLeadBytes());
}

bool hasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

void addIfMissing(std::vector<std::string>& list, const std::string& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The folder itself or anything below it, compared exactly.
bool holdsPathInside(const std::vector<std::string>& list, const std::string& dir) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) {
    // The separator test keeps siblings apart: for "C:\App", the entry "C:\App\bin" matches, but
    // "C:\Apple" does not, because its character at index 6 is "l".
    return s == dir || (s.size() > dir.size() && s.compare(0, dir.size(), dir) == 0 && IsPathSeparator(s[dir.size()]));
  });
}

// Strictly inside: the folder itself, with or without a trailing separator, does not count. With
// folder "C:\App" the base has 6 characters, so a path needs at least 8, as in "C:\App\a". The
// comparison is byte for byte, so a path differing only in case is treated as outside.
bool isInside(const std::string& path, const std::string& folder) {
  const std::string base = withoutTrailingSeparators(folder);
  return path.size() > base.size() + 1 && path.compare(0, base.size(), base) == 0 && IsPathSeparator(path[base.size()]);
}

std::vector<std::string> stringsOf(const TUninstallRecord& record, size_t count) {
  std::vector<std::string> strings = DecodeStringList(record.Data, count);
  // Pads a short record with empty strings, so callers can index up to count - 1 without checking
  // how many strings were logged.
  strings.resize(count);
  return strings;
}

// Index into the two-element member arrays, which keep 32-bit and 64-bit entries apart.
int bitness(bool is64Bit) { return is64Bit ? 1 : 0; }

std::string hexType(uint16_t typ) {
  char text[16];
  std::snprintf(text, sizeof text, "$%x", typ);
  return text;
}

// Setting or removing one value: whether the key opened, and if so whether
// the change was made.
enum class TRegValueOutcome { KeyNotOpened, Done, Failed };

// Returns the registry status instead of a bool, so that the caller can tell a missing key and a
// key still in use from real failures.
int32_t deleteEmptyKey(SystemRegistry& registry, TRegView view, uint32_t rootKey, const std::string& key) {
  RegKey opened = 0;
  int32_t status = registry.OpenKey(view, rootKey, key, kKeyQueryValue, opened);
  if (status != kRegSuccess) return status;
  uint32_t subkeys = 0;
  uint32_t values = 0;
  {
    // The inner block ends the closer's life, so the query handle is released before DeleteKey
    // runs on the same key.
    TRegKeyCloser closer(registry, opened);
    status = registry.QueryKeyInfo(opened, subkeys, values);
  }
  if (status != kRegSuccess) return status;
  if (subkeys != 0 || values != 0) return kRegDirNotEmpty;
  return registry.DeleteKey(view, rootKey, key);
}

TRegValueOutcome blankValue(SystemRegistry& registry, TRegView view, uint32_t rootKey, const std::string& key,
                            const std::string& value) {
  RegKey opened = 0;
  if (registry.OpenKey(view, rootKey, key, kKeySetValue, opened) != kRegSuccess) return TRegValueOutcome::KeyNotOpened;
  TRegKeyCloser closer(registry, opened);
  // One zero byte is the terminator of an empty string, so the value stays present with one byte
  // of data instead of none.
  const uint8_t empty = 0;
  return registry.SetValue(opened, value, kRegSz, std::span<const uint8_t>(&empty, 1)) == kRegSuccess
             ? TRegValueOutcome::Done
             : TRegValueOutcome::Failed;
}

// Done also when the key opened but the value was not there.
TRegValueOutcome removeValue(SystemRegistry& registry, TRegView view, uint32_t rootKey, const std::string& key,
                             const std::string& value) {
  RegKey opened = 0;
  // Query access is requested as well because the value is looked up before it is deleted.
  if (registry.OpenKey(view, rootKey, key, kKeyQueryValue | kKeySetValue, opened) != kRegSuccess) {
    return TRegValueOutcome::KeyNotOpened;
  }
  TRegKeyCloser closer(registry, opened);
  uint32_t type = 0;
  std::vector<uint8_t> data;
  // The deletion is attempted only after a successful query, so Failed means that a value which
  // could be read could not be removed.
  if (registry.QueryValue(opened, value, type, data) == kRegSuccess &&
      registry.DeleteValue(opened, value) != kRegSuccess) {
    return TRegValueOutcome::Failed;
  }
  return TRegValueOutcome::Done;
}

// Serves for one run only: the result, the folder lists and the starting count are set up at
// construction and not reset by run. It keeps references to the log, the system facets and the
// services, which must outlive it.
class TReverseRun {
 public:
  TReverseRun(TUninstallLog& log, const SystemApi& system, TUndoServices& services, bool fromUninstaller,
              bool withRetries, TRollbackSkip rollbackSkip = nullptr)
      : log_(log), files_(system.files), registry_(system.registry), ini_(system.ini), shell_(system.shell),
        processes_(system.processes), services_(services), fromUninstaller_(fromUninstaller),
        withRetries_(withRetries), rollbackSkip_(std::move(rollbackSkip)), startCount_(log.Count()),
        protectedFolders_(services.ProtectedFolders()) {}

  bool run(const TDataFilesCallback& dataFilesCallback);

 private:
  using TIterator = TUninstallLog::TRecordList::iterator;

  // The part of a type-129 walk's context the callbacks need.
  struct TWalk {
    // The tree walk calls static functions with an untyped context, so this pointer is their way
    // back to the run.
    TReverseRun* run;
    std::string root;  // everything the walk may touch is this or inside it
  };

  // Compares the count at construction with what is left now: after 3 of 10 records are gone it
  // reports 10 and 7.
  void reportProgress() { log_.ReportProgress(startCount_, log_.Count()); }
  // Erasing yields the position of the next newer record, so the caller's following decrement
  // lands on the next older one. With records A, B, C, erasing B returns C, and stepping back
  // gives A; no record is skipped or visited twice.
  TIterator removeRecord(TIterator it) {
    it = log_.Records().erase(it);
    reportProgress();
    return it;
  }
  // Runs one record's step; an exception makes the result false and, unless
  // it is an abort, is reported while it is being handled.
  template <typename Step>
  void guarded(Step step) {
    try {
      step();
    } catch (const EAbort&) {
      result_ = false;
    } catch (...) {
      result_ = false;
      log_.ReportRecordError();
    }
  }

  bool refused(const TUninstallRecord& record, const std::string& path, const char* reason);
  bool refusedPath(const TUninstallRecord& record, const std::string& path);
  bool refusedDeleteTree(const TUninstallRecord& record, const std::string& path);

  void runPrograms();
  void runProgram(const TUninstallRecord& record);
  void passOverRollbackSkips();
  void releaseAndUnregister();
  // False when the record stays for the last pass.
  bool releaseOrUnregister(const TUninstallRecord& record);
  void undoRemaining();
  void undoRecord(const TUninstallRecord& record);

  bool loggedReleaseSharedCount(bool is64Bit, const std::string& file);
  void unregisterServer(bool is64Bit, const std::string& file);
  void unregisterTypeLibrary(bool is64Bit, const std::string& file);
  void removeFont(const std::string& fontName, const std::string& fontFile);
  bool fileExists(bool redirectionOff, const std::string& file);
  bool dirExists(bool redirectionOff, const std::string& dir);
  bool deleteInstalledFile(const std::string& file, bool redirectionOff, bool notifyShell, bool removeReadOnly,
                           bool restartDelete);
  bool deleteTree(const TUninstallRecord& record, const std::string& path);
  bool deleteDir(bool is64Bit, const std::string& dir, std::vector<std::string>* retryList,
                 std::vector<std::string>* restartDeleteList);
  bool stripReadOnly(bool redirectionOff, const std::string& name, uint32_t attributes);

  static bool walkFile(bool redirectionOff, const std::string& file, void* context);
  static bool walkDir(bool redirectionOff, const std::string& dir, void* context);

  TUninstallLog& log_;
  SystemFiles& files_;
  SystemRegistry& registry_;
  SystemIni& ini_;
  SystemShell& shell_;
  SystemProcesses& processes_;
  TUndoServices& services_;
  const bool fromUninstaller_;
  const bool withRetries_;
  const TRollbackSkip rollbackSkip_;
  const int32_t startCount_;
  const std::vector<std::string> protectedFolders_;

  bool result_ = true;
  bool associationsChanged_ = false;
  std::vector<std::string> refreshDirs_;
  std::vector<std::string> runOnceIds_;
  std::vector<std::string> restartDeleteDirs_[2];
  std::vector<std::string> unregisteredServers_[2];
  std::vector<std::string> retryDirs_;  // "0" or "1", then the folder
};

// Returns true unconditionally so that the callers can chain it after their null test; a refusal
// is logged and lowers the final result but throws nothing.
bool TReverseRun::refused(const TUninstallRecord& record, const std::string& path, const char* reason) {
  LogLineFmt("Refusing to process an entry of type %u: the path \"%s\" is %s.", record.Typ, path.c_str(), reason);
  result_ = false;
  return true;
}

bool TReverseRun::refusedPath(const TUninstallRecord& record, const std::string& path) {
  // A null reason means the path is acceptable; the short circuit then gives false without
  // logging.
  const char* reason = UnsafeRecordPathReason(path, protectedFolders_);
  return reason != nullptr && refused(record, path, reason);
}

// A folder record names the folder itself; a pattern record names files in
// one folder, which may be a system folder only when it names one file.
bool TReverseRun::refusedDeleteTree(const TUninstallRecord& record, const std::string& path) {
  const char* reason = UnsafeDeleteTreePathReason(path, record.ExtraData, protectedFolders_);
  return reason != nullptr && refused(record, path, reason);
}

bool TReverseRun::run(const TDataFilesCallback& dataFilesCallback) {
  LogLine("Starting the uninstallation process.");
  // Windows will not remove a folder that is a process's current folder, so the process first
  // moves out of any folder it is about to delete.
  processes_.SetCurrentFolder(files_.SystemFolder());
  log_.RestartNeeded = false;
  reportProgress();

  try {
    // In a rollback these records stay in the log and reach the last pass, which drops them
    // without running anything.
    if (fromUninstaller_) runPrograms();
    passOverRollbackSkips();
    // Must come before the last pass: unregistering a server or type library needs its file, which
    // that pass deletes.
    releaseAndUnregister();
    undoRemaining();

    // Records only raise a flag, so however many there are, the shell is told once, after the
    // changes are made.
    if (associationsChanged_) shell_.NotifyAssociationsChanged();
    if ((log_.Flags & UninstallLogFlag::EnvironmentChanged) != 0) shell_.BroadcastEnvironmentChange();
    if (dataFilesCallback) {
      dataFilesCallback();
      // Folders that could not be removed before the callback get a second try after it. This time
      // no retry list is passed, so a failure is final unless the folder can be scheduled for
      // restart.
      for (const std::string& entry : retryDirs_) {
        // The first character carries the bitness and the rest is the path: "1C:\App" means the
        // 64-bit view of "C:\App".
        const bool is64Bit = entry[0] == '1';
        deleteDir(is64Bit, entry.substr(1), nullptr, &restartDeleteDirs_[bitness(is64Bit)]);
      }
    }
  } catch (...) {
    // Folders already changed are still refreshed when something escapes the passes or the
    // callback; the exception then continues to the caller.
    for (const std::string& dir : refreshDirs_) {
      if (dirExists(false, dir)) shell_.NotifyFolderChanged(dir);
    }
    throw;
  }
  for (const std::string& dir : refreshDirs_) {
    if (dirExists(false, dir)) shell_.NotifyFolderChanged(dir);
  }
  LogLine("Uninstallation process succeeded.");
  return result_;
}

// --- Pass 1: programs to run --------------------------------------------------

void TReverseRun::runPrograms() {
  auto& records = log_.Records();
  auto it = records.end();
  while (it != records.begin()) {
    --it;
    if (it->Typ != utRunProgram) continue;
    guarded([&] { runProgram(*it); });
    // The record goes whether the program ran, was skipped or failed, so it is not started again
    // from this log.
    it = removeRecord(it);
  }
}

void TReverseRun::runProgram(const TUninstallRecord& record) {
  const std::vector<std::string> s = stringsOf(record, 4);
  const std::string& file = s[0];
  const std::string& parameters = s[1];
  const std::string& workingDir = s[2];
  const std::string& runOnceId = s[3];
  const int32_t flags = record.ExtraData;

  // As records are taken newest first, the most recently logged program with a given id is the one
  // that runs; older ones with that id are skipped.
  if (!runOnceId.empty() && contains(runOnceIds_, runOnceId)) {
    LogLineFmt("Skipping RunOnceId \"%s\" filename: %s", runOnceId.c_str(), file.c_str());
    return;
  }
  const int showCommand = RunShowCommand(flags);
  if ((flags & RunFlag::ShellExec) != 0) {
    LogLine("Running ShellExec filename: " + file);
    if (!parameters.empty()) LogLine("Running ShellExec parameters: " + parameters);
    // Accepts a folder as well as a file, since the shell can open both; the Exec branch insists
    // on a file.
    if ((flags & RunFlag::SkipIfMissing) != 0 && files_.GetAttributes(false, file) == kInvalidFileAttributes) {
      LogLine("File/directory doesn't exist. Skipping.");
    } else {
      const int32_t waitBits = flags & (RunFlag::ShellExecRespectWait | RunFlag::WaitModeMask);
      // The masked bits are compared as a whole: exactly 0x80 waits for the end, exactly 0x82
      // waits for idle, and any other combination, including none, does not wait. The Exec branch
      // has the opposite default.
      const TWaitMode wait = waitBits == 0x80   ? TWaitMode::UntilTerminated
                             : waitBits == 0x82 ? TWaitMode::UntilIdle
                                                : TWaitMode::NoWait;
      uint32_t exitCode = 0;
      if (!processes_.ShellExecuteOpen(TProcessStart{file, parameters, workingDir, showCommand, wait}, exitCode)) {
        LogLineFmt("ShellExecuteEx failed (%u).", processes_.LastError());
        result_ = false;
      }
    }
  } else {
    LogLine("Running Exec filename: " + file);
    if (!parameters.empty()) LogLine("Running Exec parameters: " + parameters);
    const bool redirectionOff = (flags & RunFlag::NoRedirection) != 0;
    if ((flags & RunFlag::SkipIfMissing) != 0 && !fileExists(redirectionOff, file)) {
      LogLine("File doesn't exist. Skipping.");
    } else {
      // NoWait wins if both flags are set; with neither, the run blocks until the program ends, so
      // it is finished before older records are undone.
      const TWaitMode wait = (flags & RunFlag::NoWait) != 0          ? TWaitMode::NoWait
                             : (flags & RunFlag::WaitUntilIdle) != 0 ? TWaitMode::UntilIdle
                                                                     : TWaitMode::UntilTerminated;
      // Receives the exit code but is not examined: only a failure to start lowers the result.
      uint32_t exitCode = 0;
      if (!processes_.CreateProcessRun(redirectionOff, TProcessStart{file, parameters, workingDir, showCommand, wait},
                                       exitCode)) {
        LogLineFmt("CreateProcess failed (%u).", processes_.LastError());
        result_ = false;
      }
    }
  }
  // Reached also when the file was missing or could not be started, so a later record with the
  // same id is skipped in those cases too.
  if (!runOnceId.empty()) addIfMissing(runOnceIds_, runOnceId);
}

// --- A rollback's records for the real uninstall only --------------------------

// Before the passes, so that no pass acts on them; they go as handled ones do.
void TReverseRun::passOverRollbackSkips() {
  if (fromUninstaller_ || !rollbackSkip_) return;
  auto& records = log_.Records();
  auto it = records.end();
  while (it != records.begin()) {
    --it;
    // Unmatched records stay where they are for the passes that follow.
    if (rollbackSkip_(*it)) it = removeRecord(it);
  }
}

// --- Pass 2: shared counts, unregistration, fonts -----------------------------

void TReverseRun::releaseAndUnregister() {
  auto& records = log_.Records();
  auto it = records.end();
  while (it != records.begin()) {
    --it;
    if (it->Typ != utDeleteInstalledFile) continue;
    // Starts as true so that an exception in the step also drops the record. Were it left in the
    // log, the last pass would delete a file whose release or unregistration had broken off.
    bool remove = true;
    guarded([&] { remove = releaseOrUnregister(*it); });
    if (remove) it = removeRecord(it);
  }
}

bool TReverseRun::releaseOrUnregister(const TUninstallRecord& record) {
  const int32_t flags = record.ExtraData;
  // The file was there before this installation, so a rollback must not unregister it. The last
  // pass releases its count and removes at most the temporary copy.
  if (!fromUninstaller_ && (flags & InstalledFileFlag::ExistedBefore) != 0) return false;
  const std::vector<std::string> s = stringsOf(record, 4);
  const std::string& file = s[0];
  const std::string& tempFile = s[1];
  // In a rollback, a logged temporary name means the last pass will delete that copy and not the
  // final file, so there is nothing to unregister and no need to ask the user.
  const bool rollbackTemporary = !fromUninstaller_ && !tempFile.empty();
  // Both names are checked before anything is changed. Returning true drops the record, so the
  // last pass never sees a refused path.
  if (refusedPath(record, file) || (rollbackTemporary && refusedPath(record, tempFile))) return true;

  const bool redirectionOff = (flags & InstalledFileFlag::NoRedirection) != 0;
  bool mayGo = true;
  if ((flags & InstalledFileFlag::SharedFile) != 0) {
    const bool countReachedZero =
        loggedReleaseSharedCount((flags & InstalledFileFlag::SharedCount64) != 0, file);
    // The question comes last, so the user is asked only when the count reached zero, this is not
    // a temporary copy, the file exists and the record does not suppress the prompt. The count has
    // already been released by then, whatever the answer.
    mayGo = countReachedZero &&
            (rollbackTemporary || !fileExists(redirectionOff, file) ||
             (flags & InstalledFileFlag::NoSharedFilePrompt) != 0 || log_.ConfirmSharedFileRemoval(file));
  }
  // Dropping the record is what keeps the file on disk, since the last pass deletes only files
  // still in the log.
  if (!mayGo) return true;
  if (!rollbackTemporary) {
    if ((flags & InstalledFileFlag::ComServer) != 0) unregisterServer(redirectionOff, file);
    if ((flags & InstalledFileFlag::TypeLib) != 0) unregisterTypeLibrary(redirectionOff, file);
    if ((flags & InstalledFileFlag::Font) != 0) {
      LogLineFmt("Unregistering font: %s", s[2].c_str());
      removeFont(s[2], s[3]);
    }
  }
  return false;
}

bool TReverseRun::loggedReleaseSharedCount(bool is64Bit, const std::string& file) {
  LogLineFmt("Decrementing shared count (%d-bit): %s", is64Bit ? 64 : 32, file.c_str());
  const bool reachedZero = ReleaseSharedFileUse(registry_, is64Bit ? TRegView::View64 : TRegView::View32, file);
  if (reachedZero) LogLine("Shared count reached zero.");
  return reachedZero;
}

void TReverseRun::unregisterServer(bool is64Bit, const std::string& file) {
  // One list for each bitness, because on 64-bit Windows the same path text can name two different
  // files, depending on redirection.
  std::vector<std::string>& done = unregisteredServers_[bitness(is64Bit)];
  if (contains(done, file)) {
    LogLineFmt("Not unregistering DLL/OCX again: %s", file.c_str());
    return;
  }
  LogLineFmt(is64Bit ? "Unregistering 64-bit DLL/OCX: %s" : "Unregistering 32-bit DLL/OCX: %s", file.c_str());
  try {
    services_.UnregisterComServer(is64Bit, file);
    // Noted only after success, so a further record for the same file tries again if this attempt
    // failed.
    done.push_back(file);
    LogLine("Unregistration successful.");
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    LogLine(std::string("Unregistration failed:\r\n") + e.what());
  }
}

// Handles errors as unregisterServer does but keeps no list of finished files, so each record
// leads to its own attempt.
void TReverseRun::unregisterTypeLibrary(bool is64Bit, const std::string& file) {
  LogLineFmt(is64Bit ? "Unregistering 64-bit type library: %s" : "Unregistering 32-bit type library: %s",
             file.c_str());
  try {
    services_.UnregisterTypeLibrary(is64Bit, file);
    LogLine("Unregistration successful.");
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    LogLine(std::string("Unregistration failed:\r\n") + e.what());
  }
}

void TReverseRun::removeFont(const std::string& fontName, const std::string& fontFile) {
  const char* key = services_.IsNT() ? "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
                                     : "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
  RegKey opened = 0;
  // A key that cannot be opened is passed over, and the font resource is still removed below.
  if (registry_.OpenKey(TRegView::View32, kHKeyLocalMachine, key, kKeySetValue, opened) == kRegSuccess) {
    registry_.DeleteValue(opened, fontName);
    registry_.CloseKey(opened);
  }
  // Other programs are told only if the font really was removed.
  if (shell_.RemoveFont(fontFile)) shell_.BroadcastFontChange();
}

// --- Pass 3: everything else --------------------------------------------------

void TReverseRun::undoRemaining() {
  auto& records = log_.Records();
  auto it = records.end();
  while (it != records.begin()) {
    --it;
    guarded([&] { undoRecord(*it); });
    // Erased even after a failure, so this pass works through every remaining record once.
    it = removeRecord(it);
  }
}

void TReverseRun::undoRecord(const TUninstallRecord& record) {
  const int32_t extra = record.ExtraData;
  // Both values are taken from the extra data before the type is known; they have meaning only in
  // the registry cases.
  const TRegView view = (static_cast<uint32_t>(extra) & kRegView64Bit) != 0 ? TRegView::View64 : TRegView::View32;
  const uint32_t rootKey = static_cast<uint32_t>(extra) & kRegRootKeyMask;
  switch (record.Typ) {
    case utUserDefined:
      RaiseMessage(Msg::UninstallUnknownEntry, {"utUserDefined:" + stringsOf(record, 1)[0]});
    // Nothing to undo for these. Program records get here only in a rollback, because the
    // uninstaller's first pass has removed them.
    case utInstallStarted:
    case utInstallEnded:
    case utCompiledCode:
    case utRunProgram:
    case utIgnored:
    case utAppMutexCheck:
      break;
    case utDeleteTree: {
      if (!fromUninstaller_ && (extra & DeleteTreeFlag::UninstallOnly) != 0) break;
      const std::string path = stringsOf(record, 1)[0];
      if (refusedDeleteTree(record, path)) break;
      // The shell hears of it only when a whole folder was removed successfully; the parent is
      // then queued for a refresh at the end of the run.
      if (deleteTree(record, path) && (extra & DeleteTreeFlag::IsFolder) != 0 &&
          (extra & DeleteTreeFlag::NotifyShell) != 0) {
        shell_.NotifyFolderRemoved(path);
        addIfMissing(refreshDirs_, folderOf(path));
      }
      break;
    }
    case utDeleteInstalledFile: {
      const std::vector<std::string> s = stringsOf(record, 2);
      const std::string& file = s[0];
      const std::string& tempFile = s[1];
      // A rollback deletes the temporary copy if one was logged; the uninstaller deletes the final
      // file.
      const std::string target = !fromUninstaller_ && !tempFile.empty() ? tempFile : file;
      // Second half of the case left over by releaseOrUnregister. If "C:\App\a.dll" existed before
      // and a temporary name was logged, the count of a.dll is released and only the temporary
      // file is deleted. Without a temporary name, target equals file and the break leaves the old
      // file in place.
      if (!fromUninstaller_ && (extra & InstalledFileFlag::ExistedBefore) != 0) {
        if ((extra & InstalledFileFlag::SharedFile) != 0 && !refusedPath(record, file)) {
          loggedReleaseSharedCount((extra & InstalledFileFlag::SharedCount64) != 0, file);
        }
        if (target == file) break;
      } else if (!fromUninstaller_ && (extra & InstalledFileFlag::KeepInRollback) != 0) {
        break;
      }
      if (refusedPath(record, target)) break;
      if (!deleteInstalledFile(target, (extra & InstalledFileFlag::NoRedirection) != 0,
                               (extra & InstalledFileFlag::NotifyShell) != 0,
                               (extra & InstalledFileFlag::RemoveReadOnly) != 0,
                               (extra & InstalledFileFlag::RestartDelete) != 0)) {
        result_ = false;
      }
      break;
    }
    case utIniDeleteKey: {
      const std::vector<std::string> s = stringsOf(record, 3);
      ini_.DeleteKey(s[0], s[1], s[2]);
      break;
    }
    case utIniRemoveSection: {
      const std::vector<std::string> s = stringsOf(record, 2);
      if ((extra & kIniSectionOnlyIfEmpty) != 0) {
        bool hasKeys = false;
        // A section that could not be read may hold others' keys: it stays.
        if (!ini_.SectionHasKeys(s[0], s[1], hasKeys)) {
          result_ = false;
          break;
        }
        if (hasKeys) break;
      }
      ini_.RemoveSection(s[0], s[1]);
      break;
    }
    case utRegDeleteTree: {
      const std::string key = stringsOf(record, 1)[0];
      // An empty path would be the whole root.
      if (withoutTrailingSeparators(key).empty()) {
        refused(record, key, "empty");
        break;
      }
      const int32_t status = registry_.DeleteKeyTree(view, rootKey, key);
      // A key that is already gone is as good as deleted.
      if (status != kRegSuccess && status != kRegFileNotFound) result_ = false;
      break;
    }
    case utRegBlankValue: {
      const std::vector<std::string> s = stringsOf(record, 2);
      // A key that could not be opened holds nothing this step can blank, so only a failed write
      // lowers the result; removing a value below follows the same rule.
      if (blankValue(registry_, view, rootKey, s[0], s[1]) == TRegValueOutcome::Failed) result_ = false;
      break;
    }
    case utRegDeleteEmptyKey: {
      const std::string key = stringsOf(record, 1)[0];
      if (withoutTrailingSeparators(key).empty()) {
        refused(record, key, "empty");
        break;
      }
      const int32_t status = deleteEmptyKey(registry_, view, rootKey, key);
      // A key that still has subkeys or values is left alone without counting as a failure, and
      // neither does a missing one.
      if (status != kRegSuccess && status != kRegFileNotFound && status != kRegDirNotEmpty) result_ = false;
      break;
    }
    case utRegRemoveValue: {
      const std::vector<std::string> s = stringsOf(record, 2);
      if (removeValue(registry_, view, rootKey, s[0], s[1]) == TRegValueOutcome::Failed) result_ = false;
      break;
    }
    case utSharedCountRelease:
      loggedReleaseSharedCount((extra & kSharedCountView64) != 0, stringsOf(record, 1)[0]);
      break;
    case utAssocChanged:
      associationsChanged_ = true;
      break;
    default:
      // Names the unknown type in hex, for example "$81" for 129. An exception from here ends up
      // in guarded, so the older records are still processed.
      RaiseMessage(Msg::UninstallUnknownEntry, {hexType(record.Typ)});
  }
}

bool TReverseRun::fileExists(bool redirectionOff, const std::string& file) {
  const uint32_t attributes = files_.GetAttributes(redirectionOff, file);
  return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) == 0;
}

bool TReverseRun::dirExists(bool redirectionOff, const std::string& dir) {
  const uint32_t attributes = files_.GetAttributes(redirectionOff, dir);
  return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) != 0;
}

bool TReverseRun::stripReadOnly(bool redirectionOff, const std::string& name, uint32_t attributes) {
  // Clears one bit and keeps the others: 0x21, read-only plus archive, becomes 0x20.
  const bool stripped = files_.SetAttributes(redirectionOff, name, attributes & ~kFileAttributeReadOnly);
  LogLine(stripped ? "Stripped read-only attribute." : "Failed to strip read-only attribute.");
  return stripped;
}

bool TReverseRun::deleteInstalledFile(const std::string& file, bool redirectionOff, bool notifyShell,
                                      bool removeReadOnly, bool restartDelete) {
  // Help files leave their index files beside them.
  if (lowerExtension(file) == ".hlp") {
    // Done before the existence check, so the index files go even if the help file itself is
    // already missing. The results are ignored because these files may never have been created.
    files_.Delete(redirectionOff, changeExtension(file, ".GID"));
    files_.Delete(redirectionOff, changeExtension(file, ".FTS"));
  }
  // A file that is not there needs no work and counts as deleted.
  if (!fileExists(redirectionOff, file)) return true;
  LogLineFmt("Deleting file: %s", file.c_str());
  if (removeReadOnly) {
    const uint32_t attributes = files_.GetAttributes(redirectionOff, file);
    if (attributes != kInvalidFileAttributes && (attributes & kFileAttributeReadOnly) != 0) {
      // The outcome is not checked here; if the attribute remains, the deletion below fails and
      // reports it.
      stripReadOnly(redirectionOff, file, attributes);
    }
  }
  if (files_.Delete(redirectionOff, file)) {
    if (notifyShell) {
      shell_.NotifyFileDeleted(file);
      addIfMissing(refreshDirs_, folderOf(file));
    }
    return true;
  }
  // Saved at once, because the calls that follow could overwrite the last error.
  const uint32_t error = files_.LastError();
  if (restartDelete && fromUninstaller_ && (error == kErrorAccessDenied || error == kErrorSharingViolation)) {
    const uint32_t attributes = files_.GetAttributes(redirectionOff, file);
    // A read-only file also gives access denied without being in use, so only a file lacking that
    // attribute is left for the restart.
    if (attributes != kInvalidFileAttributes && (attributes & kFileAttributeReadOnly) == 0) {
      LogLineFmt("The file appears to be in use (%u). Will delete on restart.", error);
      try {
        services_.ScheduleRestartDelete(redirectionOff, file);
        log_.RestartNeeded = true;
        // deleteDir later looks in this list to decide whether a folder that would not go can be
        // scheduled as well. That comparison is exact, hence the expanded name.
        addIfMissing(restartDeleteDirs_[bitness(redirectionOff)], folderOf(files_.ExpandName(file)));
        // A scheduled deletion counts as success, so the result stays true and only RestartNeeded
        // tells the caller.
        return true;
      } catch (const EAbort&) {
        throw;
      } catch (const std::exception& e) {
        LogLine(std::string("Exception message:\r\n") + e.what());
        return false;
      }
    }
  }
  LogLineFmt("Failed to delete the file; it may be in use (%u).", error);
  return false;
}

bool TReverseRun::deleteTree(const TUninstallRecord& record, const std::string& path) {
  const int32_t flags = record.ExtraData;
  const bool redirectionOff = (flags & DeleteTreeFlag::NoRedirection) != 0;
  const bool isFolder = (flags & DeleteTreeFlag::IsFolder) != 0;
  // The boundary for the walk: a folder record's own path, or the folder part of a pattern, so
  // "C:\App\*.log" gives "C:\App".
  TWalk walk{this, isFolder ? path : folderOf(path)};
  // The walk changes only what lies inside the record's folder; the
  // callbacks check the rest.
  TTreeOps ops = TreeOpsOf(files_, redirectionOff);
  // Replaces the operations that change files with versions that fail outside the root, so even
  // changes the walk makes without a callback stay within it. The lambdas hold walk by reference,
  // which is valid because it lives until the call below returns.
  ops.setAttributes = [&](const std::string& name, uint32_t attributes) {
    return isInside(name, walk.root) && files_.SetAttributes(redirectionOff, name, attributes);
  };
  ops.deleteFile = [&](const std::string& file) {
    return isInside(file, walk.root) && files_.Delete(redirectionOff, file);
  };
  return DeleteFilesAndFoldersWith(ops, redirectionOff, path, isFolder, (flags & DeleteTreeFlag::DeleteFiles) != 0,
                                   (flags & DeleteTreeFlag::Recurse) != 0, &walk, &TReverseRun::walkFile,
                                   &TReverseRun::walkDir);
}

bool TReverseRun::walkFile(bool redirectionOff, const std::string& file, void* context) {
  TWalk& walk = *static_cast<TWalk*>(context);
  TReverseRun& run = *walk.run;
  if (!isInside(file, walk.root)) {
    LogLineFmt("Refusing to delete \"%s\": it is outside \"%s\".", file.c_str(), walk.root.c_str());
    return false;
  }
  LogLineFmt("Deleting file: %s", file.c_str());
  if (run.files_.Delete(redirectionOff, file)) return true;
  LogLineFmt("Failed to delete the file; it may be in use (%u).", run.files_.LastError());
  return false;
}

bool TReverseRun::walkDir(bool redirectionOff, const std::string& dir, void* context) {
  TWalk& walk = *static_cast<TWalk*>(context);
  TReverseRun& run = *walk.run;
  // The root is allowed here, unlike in walkFile, because a folder record asks for the folder
  // itself to go.
  if (dir != walk.root && !isInside(dir, walk.root)) {
    LogLineFmt("Refusing to delete \"%s\": it is outside \"%s\".", dir.c_str(), walk.root.c_str());
    return false;
  }
  // No restart list on this first attempt: a failure is either queued for the retry after the
  // callback or, if there is no callback, simply logged.
  return run.deleteDir(redirectionOff, dir, run.withRetries_ ? &run.retryDirs_ : nullptr, nullptr);
}

bool TReverseRun::deleteDir(bool is64Bit, const std::string& dir, std::vector<std::string>* retryList,
                            std::vector<std::string>* restartDeleteList) {
  const uint32_t attributes = files_.GetAttributes(is64Bit, dir);
  // Already gone, or a file by that name: there is no folder left to remove, so this is success.
  if (attributes == kInvalidFileAttributes || (attributes & kFileAttributeDirectory) == 0) return true;
  LogLineFmt("Deleting directory: %s", dir.c_str());
  if ((attributes & kFileAttributeReadOnly) != 0) {
    bool empty = true;
    // Returning false ends the search at the first entry other than "." and "..", so a large
    // folder is not listed in full.
    const bool searched = files_.FindFiles(is64Bit, dir + "\\*", [&](const FoundFile& f) {
      if (f.name == "." || f.name == "..") return true;
      empty = false;
      return false;
    });
    // A reparse point may be stripped whatever the search found, since the entries seen through it
    // belong to its target. Any other folder must have been searched and found empty; otherwise it
    // would lose its attribute although it cannot be removed.
    if ((attributes & kFileAttributeReparsePoint) != 0 || (searched && empty)) {
      stripReadOnly(is64Bit, dir, attributes);
    } else {
      LogLine("Not stripping read-only attribute because the directory does not appear to be empty.");
    }
  }
  if (files_.RemoveFolder(is64Bit, dir)) return true;
  const uint32_t error = files_.LastError();
  if (retryList != nullptr) {
    LogLineFmt("Failed to delete directory (%u). Will retry later.", error);
    // Packs bitness and path into one string, which run takes apart again. A folder already queued
    // is not added twice.
    addIfMissing(*retryList, (is64Bit ? "1" : "0") + dir);
  } else if (restartDeleteList != nullptr && holdsPathInside(*restartDeleteList, dir) && services_.IsNT()) {
    LogLineFmt("Failed to delete directory (%u). Will delete on restart (if empty).", error);
    if (const uint32_t refused = services_.ScheduleRestartDeleteFolder(is64Bit, dir)) {
      LogLineFmt("MoveFileEx failed (%u).", refused);
    }
  } else {
    LogLineFmt("Failed to delete directory (%u).", error);
  }
  // False even if the folder was queued or scheduled, because it still exists at this point.
  return false;
}

}  // namespace

bool RunUninstallRecords(TUninstallLog& log, const SystemApi& system, TUndoServices& services, bool fromUninstaller,
                         const TDataFilesCallback& dataFilesCallback) {
  // Retries are enabled exactly when a callback is given, since run works through the retry list
  // only after calling it.
  TReverseRun run(log, system, services, fromUninstaller, static_cast<bool>(dataFilesCallback));
  return run.run(dataFilesCallback);
}

bool RollBackUninstallRecords(TUninstallLog& log, const SystemApi& system, TUndoServices& services,
                              const TRollbackSkip& skip) {
  // Without a callback there are no folder retries, and as this is not the uninstaller, files in
  // use are not scheduled for restart.
  TReverseRun run(log, system, services, false, false, skip);
  return run.run(nullptr);
}

// Returns null for an acceptable path, otherwise a phrase that completes the log line's "the path
// is ...". The path must be absolute, free of dot parts and wildcards, and lie below a root.
const char* UnsafeRecordPathReason(const std::string& path, const std::vector<std::string>& protectedFolders,
                                   const TLeadBytes& leadBytes) {
  if (path.empty()) return "empty";
  const bool drivePath = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                         IsPathSeparator(path[2]);
  const bool uncPath = path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]);
  if (!drivePath && !uncPath) return "not a full path";
  // The parts after the root; a share root has two parts that are its name.
  std::vector<std::string> parts;
  std::string part;
  // Runs one step past the end so that the last part is stored too; empty parts from doubled
  // separators are dropped. "\\srv\share\x" gives srv, share and x. Moving by whole characters
  // matters in double-byte code pages, where a second byte can have the value of a backslash.
  for (size_t i = uncPath ? 2 : 3; i <= path.size();) {
    if (i == path.size() || IsPathSeparator(path[i])) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      ++i;
    } else {
      const size_t next = NextCharIndex(path, i, leadBytes);
      part.append(path, i, next - i);
      i = next;
    }
  }
  for (const std::string& p : parts) {
    if (p == "." || p == "..") return "not in its plain form (\".\" or \"..\" parts)";
    if (hasWildcards(p)) return "a pattern";
  }
  // Server and share together form the root, so a network path needs a third part, while a drive
  // path needs one.
  if (parts.empty() || (uncPath && parts.size() <= 2)) return kReasonRoot;
  const std::string plain = RemoveBackslash(path, leadBytes);
  for (const std::string& folder : protectedFolders) {
    // Rejects only the protected folder itself; paths below it pass. Trailing separators and ASCII
    // case make no difference.
    if (!folder.empty() && SameTextAscii(plain, RemoveBackslash(folder, leadBytes))) return kReasonProtected;
  }
  return nullptr;
}

const char* UnsafeDeleteTreePathReason(const std::string& path, int32_t deleteTreeFlags,
                                       const std::vector<std::string>& protectedFolders,
                                       const TLeadBytes& leadBytes) {
  if ((deleteTreeFlags & DeleteTreeFlag::IsFolder) != 0) {
    return UnsafeRecordPathReason(path, protectedFolders, leadBytes);
  }
  // For files the last part may be a pattern, so it is checked on its own and only the folder
  // before it goes through the full path test.
  const std::string name = PathExtractName(path, leadBytes);
  if (name.empty() || name == "." || name == "..") return "not a file name or pattern";
  const char* reason = UnsafeRecordPathReason(PathExtractDir(path, leadBytes), protectedFolders, leadBytes);
  if (reason == nullptr) return nullptr;
  // Compares pointers, not text, which works because UnsafeRecordPathReason returns these very
  // constants. A single name in a protected folder such as "C:\Windows\a.ini" passes, while
  // "C:\Windows\*.ini" is refused with the folder's reason.
  if (!hasWildcards(name) && (reason == kReasonRoot || reason == kReasonProtected)) return nullptr;
  return reason;
}

int RunShowCommand(int32_t runFlags) {
  // The tests are in order of precedence: if several flags are set, minimized wins over maximized,
  // and maximized over hidden.
  if ((runFlags & RunFlag::ShowMinNoActivate) != 0) return kShowMinNoActive;
  if ((runFlags & RunFlag::ShowMaximized) != 0) return kShowMaximized;
  if ((runFlags & RunFlag::ShowHidden) != 0) return kShowHide;
  return kShowNormal;
}

bool TSharedFileQuestion::Confirm(const std::string& file) {
  // Silent mode agrees to every removal without asking or logging a choice.
  if (silent_) return true;
  bool answer = answerForAll_;
  // Once an answer was given for all files, the question is not asked again and the stored answer
  // applies for the life of this object.
  if (!answeredForAll_) {
    const TSharedFileAnswer given = ask_(file);
    answer = given == TSharedFileAnswer::Yes || given == TSharedFileAnswer::YesToAll;
    if (given == TSharedFileAnswer::YesToAll || given == TSharedFileAnswer::NoToAll) {
      // After NoToAll for the first file, answer is false and is stored, so each later file also
      // gets false and is logged as "No to All".
      answeredForAll_ = true;
      answerForAll_ = answer;
    }
  }
  LogLineFmt("Remove shared file %s? User chose %s%s", file.c_str(), answer ? "Yes" : "No",
             answeredForAll_ ? " to All" : "");
  return answer;
}

// The deletion entries. Install-time ones act at once on the names they
// expand to; uninstall-time ones only become utDeleteTree records. Neither
// acts on a name that is not a full path: a relative one would be taken
// from the current folder, which during the step is the system folder.
#include "setup/install/install_deletions.h"

#include <string>
#include <vector>

#include "setup/foundation/delete_files.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/path_text.h"
#include "setup/install/install_context.h"
#include "setup/install/install_entry_run.h"
#include "setup/uninstall/undo.h"

namespace {

// "C:\..." or "\\server\...": what cannot mean another folder depending on
// the current folder or drive.
bool isFullPath(const std::string& path) {
  const bool drivePath = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                         path[1] == ':' && IsPathSeparator(path[2]);
  const bool uncPath = path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]);
  return drivePath || uncPath;
}

bool hasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// A drive or share root, with or without its separator.
bool isRoot(const std::string& path, const TLeadBytes& leadBytes) {
  const std::string plain = RemoveBackslash(path, leadBytes);
  return !plain.empty() && PathDrivePartLength(plain, leadBytes, false) == plain.size();
}

// Why an install-time deletion is not carried out; nullptr when it may be.
// Files and folders with their contents (kind 1) reach everything a pattern
// matches: a root, or every name in one, would empty the drive.
const char* installDeletionRefusal(const std::string& name, TSetupDeleteKind kind, const TLeadBytes& leadBytes) {
  if (!isFullPath(name)) return "not a full path";
  if (kind == TSetupDeleteKind::FilesAndOrSubdirs &&
      (isRoot(name, leadBytes) ||
       (hasWildcards(PathExtractName(name, leadBytes)) && isRoot(PathExtractDir(name, leadBytes), leadBytes)))) {
    return "a drive or share root";
  }
  return nullptr;
}

// The folders the reverse run never deletes, from what the installer knows.
std::vector<std::string> protectedFolders(TInstallContext& context) {
  const TFolderValues& f = context.values().Folders;
  std::vector<std::string> folders;
  for (const std::string* folder : {&f.WinDir, &f.SystemDir, &f.SysWow64Dir, &f.SystemDrive, &f.ProgramFiles32Dir,
                                    &f.ProgramFiles64Dir}) {
    if (!folder->empty()) folders.push_back(*folder);
  }
  return folders;
}

int32_t uninstallDeleteFlags(TSetupDeleteKind kind, bool is64BitInstallMode) {
  int32_t flags = 0;
  switch (kind) {
    case TSetupDeleteKind::Files:
      flags = DeleteTreeFlag::UninstallOnly | DeleteTreeFlag::DeleteFiles;
      break;
    case TSetupDeleteKind::FilesAndOrSubdirs:
      flags = DeleteTreeFlag::UninstallOnly | DeleteTreeFlag::DeleteFiles | DeleteTreeFlag::Recurse;
      break;
    case TSetupDeleteKind::DirIfEmpty:
      flags = DeleteTreeFlag::UninstallOnly | DeleteTreeFlag::IsFolder;
      break;
  }
  return is64BitInstallMode ? flags | DeleteTreeFlag::NoRedirection : flags;
}

}  // namespace

void RunInstallDeleteEntries(TInstallContext& context) {
  const bool redirectionOff = context.values().Is64BitInstallMode;
  const std::vector<TSetupDeleteEntry>& entries = context.data.InstallDeleteEntries;
  for (size_t i = 0; i < entries.size(); ++i) {
    const TSetupDeleteEntry& entry = entries[i];
    if (!ShouldProcessEntry(entry, context.conditions)) continue;
    RunInstallEntry(context, TInstallEntryKind::InstallDelete, context.data.StoredIndices.InstallDeleteEntries, i,
                    entry, [&] {
                      const std::string name = context.expand(entry.Name);
                      if (const char* reason = installDeletionRefusal(name, entry.DeleteKind, context.values().LeadBytes)) {
                        LogLineFmt("Not deleting \"%s\": the path is %s.", name.c_str(), reason);
                        return;
                      }
                      SystemFiles& files = context.system.files;
                      switch (entry.DeleteKind) {
                        case TSetupDeleteKind::Files:
                          DeleteFilesAndFolders(files, redirectionOff, name, false, true, false, nullptr, nullptr, nullptr);
                          break;
                        case TSetupDeleteKind::FilesAndOrSubdirs:
                          DeleteFilesAndFolders(files, redirectionOff, name, false, true, true, nullptr, nullptr, nullptr);
                          break;
                        case TSetupDeleteKind::DirIfEmpty:
                          files.RemoveFolder(redirectionOff, name);
                          break;
                      }
                    });
  }
}

void AppendUninstallDeleteEntries(TInstallContext& context) {
  const bool is64BitInstallMode = context.values().Is64BitInstallMode;
  const std::vector<TSetupDeleteEntry>& entries = context.data.UninstallDeleteEntries;
  const std::vector<std::string> protectedList = protectedFolders(context);
  for (size_t i = entries.size(); i-- > 0;) {
    const TSetupDeleteEntry& entry = entries[i];
    if (!ShouldProcessEntry(entry, context.conditions)) continue;
    RunInstallEntry(context, TInstallEntryKind::UninstallDelete, context.data.StoredIndices.UninstallDeleteEntries, i,
                    entry, [&] {
                      const std::string name = context.expand(entry.Name);
                      const int32_t flags = uninstallDeleteFlags(entry.DeleteKind, is64BitInstallMode);
                      // The uninstaller would refuse it; recording it would only make its
                      // run report that not everything was removed.
                      if (const char* reason = UnsafeDeleteTreePathReason(name, flags, protectedList,
                                                                         context.values().LeadBytes)) {
                        LogLineFmt("Not recording the deletion of \"%s\" for the uninstaller: the path is %s.",
                                   name.c_str(), reason);
                        return;
                      }
                      context.log->AppendRecord(utDeleteTree, {name}, flags);
                    });
  }
}

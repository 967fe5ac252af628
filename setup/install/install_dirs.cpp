// The application folder and the directory entries: each folder made with
// its parents and recorded for the uninstaller, then given its attributes
// and its permission set.
#include "setup/install/install_dirs.h"

#include <string>
#include <vector>

#include "setup/foundation/log_file.h"
#include "setup/foundation/path_text.h"
#include "setup/install/install_context.h"
#include "setup/install/install_entry_run.h"
#include "setup/install/install_folders.h"
#include "setup/install/permission_sets.h"

namespace {

// Translates the entry's uninstall and clean-up options into those of CreateInstallFolder. The
// tests are independent, so several bits can be set together.
uint32_t folderOptions(const TSetupDirEntry& entry) {
  uint32_t options = 0;
  if (entry.Options.Has(TSetupDirOption::UninsNeverUninstall)) options |= InstallFolderOption::NeverUninstall;
  if (entry.Options.Has(TSetupDirOption::DeleteAfterInstall)) options |= InstallFolderOption::DeleteAfterInstall;
  if (entry.Options.Has(TSetupDirOption::UninsAlwaysUninstall)) options |= InstallFolderOption::UninstallIfExisted;
  return options;
}

}  // namespace

void CreateDirEntries(TInstallContext& context) {
  const bool is64Bit = context.values().Is64BitInstallMode;
  // The application folder comes before the entries and outside RunInstallEntry: it has no
  // conditions, no debugger notice and no script calls. An empty AppDir means there is none to
  // make.
  if (!context.values().AppDir.empty()) CreateInstallFolder(context, context.values().AppDir, is64Bit, 0);

  const std::vector<TSetupDirEntry>& entries = context.data.Dirs;
  for (size_t i = 0; i < entries.size(); ++i) {
    const TSetupDirEntry& entry = entries[i];
    if (!ShouldProcessEntry(entry, context.conditions)) continue;
    RunInstallEntry(context, TInstallEntryKind::Dir, context.data.StoredIndices.Dirs, i, entry, [&] {
      // Expanded to a full name once, so that creation, attributes and permissions act on the same
      // path.
      const std::string dir = RemoveBackslashUnlessRoot(context.system.files.ExpandName(context.expand(entry.DirName)),
                                                        context.values().LeadBytes);
      CreateInstallFolder(context, dir, is64Bit, folderOptions(entry));
      // Attributes and permissions need the folder to exist, so they follow its creation. Zero
      // attributes leave the folder's own alone.
      if (entry.Attribs != 0) context.system.files.SetAttributes(is64Bit, dir, entry.Attribs);
      // -1 marks an entry without a permission set.
      if (entry.PermissionsEntry != -1) {
        LogLineFmt("Setting permissions on directory: %s", dir.c_str());
        const std::vector<TPermissionEntry> permissions = PermissionSetEntries(context.data, entry.PermissionsEntry);
        // A refused grant is only logged, and the entry still counts as done.
        if (!context.services.GrantPermissionOnFile(is64Bit, dir, permissions)) {
          LogLine("Failed to set permissions on directory.");
        }
      }
    });
  }
}

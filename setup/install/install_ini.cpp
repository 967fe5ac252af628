// The INI entries. A value is written only where the entry asks for one, and
// what the key held before is remembered: a failed installation writes it
// back (or removes a key that was not there), and its records never remove
// an entry or a section that existed before it.
#include "setup/install/install_ini.h"

#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"
#include "setup/install/install_context.h"
#include "setup/install/install_entry_run.h"
#include "setup/install/install_folders.h"
#include "setup/install/retry_box.h"

namespace {

enum class TKnown { No, Yes, Unknown };

// Whether the key is there; Unknown when reading failed for another reason
// than its absence, so that nothing is concluded from it.
TKnown readKey(SystemIni& ini, const std::string& file, const std::string& section, const std::string& key,
               std::string& value) {
  if (ini.ReadString(file, section, key, value)) return TKnown::Yes;
  const uint32_t error = ini.LastError();
  return error == kErrorFileNotFound || error == kErrorPathNotFound ? TKnown::No : TKnown::Unknown;
}

TKnown sectionHasKeys(SystemIni& ini, const std::string& file, const std::string& section) {
  bool hasKeys = false;
  if (!ini.SectionHasKeys(file, section, hasKeys)) return TKnown::Unknown;
  return hasKeys ? TKnown::Yes : TKnown::No;
}

bool missing(SystemFiles& files, const std::string& path) {
  if (files.GetAttributes(false, path) != kInvalidFileAttributes) return false;
  const uint32_t error = files.LastError();
  return error == kErrorFileNotFound || error == kErrorPathNotFound;
}

// The folders on the way to the file that are missing, deepest first: the
// ones writing it makes.
std::vector<std::string> missingFoldersOf(TInstallContext& context, const std::string& file) {
  const TLeadBytes& leadBytes = context.values().LeadBytes;
  std::vector<std::string> folders;
  std::string dir = PathExtractDir(file, leadBytes);
  while (!dir.empty() && PathDrivePartLength(dir, leadBytes, true) < dir.size() && missing(context.system.files, dir)) {
    folders.push_back(dir);
    const std::string parent = PathExtractDir(dir, leadBytes);
    if (parent == dir) break;
    dir = parent;
  }
  return folders;
}

// Only a file of nothing but blanks and line breaks: anything else may be
// someone's.
void deleteIfBlank(SystemFiles& files, const std::string& file) {
  SystemFileHandle handle = 0;
  if (!files.Open(false, file, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read, handle)) return;
  char text[64];
  uint32_t done = 0;
  const bool read = files.Read(handle, text, sizeof text, done);
  files.Close(handle);
  if (!read || done == sizeof text) return;
  for (uint32_t i = 0; i < done; ++i) {
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') return;
  }
  files.Delete(false, file);
}

// The file's folder, made as the file entries' folders are; false when the
// user chose to skip the entry.
bool createFileFolder(TInstallContext& context, const std::string& file) {
  const std::string dir = PathExtractDir(file, context.values().LeadBytes);
  if (dir.empty()) return true;  // the system profile, or a file in the Windows folder
  for (;;) {
    try {
      // The profile functions write through the redirected file system.
      CreateInstallFolder(context, dir, false, 0);
      return true;
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      if (RetryIgnoreAbortBox(Utf8ToUtf16(e.what()), Msg::EntryAbortRetryIgnore) == TRetryAnswer::Ignore) return false;
    }
  }
}

void writeIniEntry(TInstallContext& context, const TSetupIniEntry& entry) {
  SystemIni& ini = context.system.ini;
  const std::string file = context.expand(entry.Filename);
  const std::string section = context.expand(entry.Section);
  const std::string key = context.expand(entry.Entry);
  const std::string value = context.expand(entry.Value);
  const bool uninsDeleteEntry = entry.Options.Has(TSetupIniOption::UninsDeleteEntry) && !key.empty();
  const bool uninsDeleteSection = entry.Options.Has(TSetupIniOption::UninsDeleteSection);
  const bool uninsDeleteSectionIfEmpty = entry.Options.Has(TSetupIniOption::UninsDeleteSectionIfEmpty);

  std::string oldValue;
  const TKnown keyExisted = key.empty() ? TKnown::No : readKey(ini, file, section, key, oldValue);
  // The profile functions make a missing file, and the folders for it are
  // made here: once a rollback has taken the entries out, a file left blank
  // goes too, and so do those folders. A name without a folder is the
  // profile functions' to place, and is taken as one that existed.
  SystemFiles& files = context.system.files;
  const bool fileExisted = PathExtractDir(file, context.values().LeadBytes).empty() || !missing(files, file);
  const std::vector<std::string> missingFolders = fileExisted ? std::vector<std::string>() : missingFoldersOf(context, file);
  const TKnown sectionExisted = sectionHasKeys(ini, file, section);

  if (!key.empty() && entry.Options.Has(TSetupIniOption::HasValue) &&
      !(entry.Options.Has(TSetupIniOption::CreateKeyIfMissing) && keyExisted == TKnown::Yes) &&
      createFileFolder(context, file)) {
    for (;;) {
      if (ini.WriteString(file, section, key, value)) {
        if (keyExisted == TKnown::Yes) {
          context.rollback.AddRestore([&ini, file, section, key, oldValue] { ini.WriteString(file, section, key, oldValue); });
        } else if (keyExisted == TKnown::No) {
          const bool removeSection = sectionExisted == TKnown::No;
          context.rollback.AddRestore([&ini, &files, file, section, key, removeSection, fileExisted, missingFolders] {
            ini.DeleteKey(file, section, key);
            bool hasKeys = true;
            if (removeSection && ini.SectionHasKeys(file, section, hasKeys) && !hasKeys) ini.RemoveSection(file, section);
            if (fileExisted) return;
            deleteIfBlank(files, file);
            // Runs after the records, whose removal of these folders found
            // the file still in them.
            for (const std::string& dir : missingFolders) {
              if (!files.RemoveFolder(false, dir)) break;
            }
          });
        }
        break;
      }
      if (RetryIgnoreAbortBox(ActiveMessages().FormatMessageText(Msg::ErrorIniEntry, {file}),
                              Msg::EntryAbortRetryIgnore) == TRetryAnswer::Ignore) {
        break;
      }
    }
  }

  // What existed before the entry stays in a rollback: only the uninstaller
  // takes it away, as the entry asks.
  TUninstallLog& log = *context.log;
  const auto appendKeptIf = [&](bool existedBefore, uint16_t typ, std::initializer_list<std::string> strings,
                                int32_t extraData) {
    log.AppendRecord(typ, strings, extraData);
    if (existedBefore) context.rollback.SkipInRollback(log.Records().back());
  };
  if (uninsDeleteSection) appendKeptIf(sectionExisted != TKnown::No, utIniRemoveSection, {file, section}, 0);
  if (uninsDeleteSectionIfEmpty) {
    appendKeptIf(sectionExisted != TKnown::No, utIniRemoveSection, {file, section}, kIniSectionOnlyIfEmpty);
  }
  if (uninsDeleteEntry) appendKeptIf(keyExisted != TKnown::No, utIniDeleteKey, {file, section, key}, 0);
}

}  // namespace

void WriteIniEntries(TInstallContext& context) {
  const std::vector<TSetupIniEntry>& entries = context.data.IniEntries;
  if (entries.empty()) return;
  for (size_t i = 0; i < entries.size(); ++i) {
    const TSetupIniEntry& entry = entries[i];
    if (!ShouldProcessEntry(entry, context.conditions)) continue;
    RunInstallEntry(context, TInstallEntryKind::Ini, context.data.StoredIndices.IniEntries, i, entry,
                    [&] { writeIniEntry(context, entry); });
  }
  context.progress.Add(1000);
}

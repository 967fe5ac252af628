// Restart-time renames over the files and registry facets: scheduling them
// with a delayed move or a WININIT.INI line, and reading the session
// manager's values and WININIT.INI back.
#include "setup/foundation/pending_renames.h"

#include <optional>

#include <vector>

#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/ini_text.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/temp_files.h"

namespace {
bool isSectionHeader(std::string_view line) {
  const std::string_view t = TrimmedIniText(line);
  return !t.empty() && t.front() == '[';
}

bool isRenameHeader(std::string_view line) { return SameTextAscii(TrimmedIniText(line), "[rename]"); }

ReadLineFunc linesOf(TTextFileReader& reader) {
  return [&reader](std::string& line) {
    if (reader.Eof()) return false;
    line = reader.ReadLine();
    return true;
  };
}

}  // namespace

void EnumPendingRenamesInMultiSz(std::span<const uint8_t> value, const PendingRenameFunc& each) {
  static constexpr std::string_view kPrefix = "\\??\\";
  size_t at = 0;
  // Deletions are stored with an empty destination, so an empty string is not
  // the end of the list: the value's length is.
  while (at < value.size()) {
    size_t end = at;
    while (end < value.size() && value[end] != 0) ++end;
    std::string_view text(reinterpret_cast<const char*>(value.data()) + at, end - at);
    at = end + 1;
    if (!text.empty() && text.front() == '!') text.remove_prefix(1);
    if (text.size() > kPrefix.size() && text.substr(0, kPrefix.size()) == kPrefix) {
      each(std::string(text.substr(kPrefix.size())));
    }
  }
}

void EnumPendingRenamesInWininit(const ReadLineFunc& nextLine, const PendingRenameFunc& each) {
  bool inRename = false;
  std::string line;
  while (nextLine(line)) {
    const std::string_view t = TrimmedIniText(line);
    if (t.empty() || t.front() == ';') continue;
    if (t.front() == '[') {
      inRename = isRenameHeader(t);
      continue;
    }
    if (!inRename) continue;
    const size_t equals = t.find('=');
    if (equals == std::string_view::npos) continue;
    for (std::string_view side : {TrimmedIniText(t.substr(0, equals)), TrimmedIniText(t.substr(equals + 1))}) {
      if (!side.empty() && !SameTextAscii(side, "NUL")) each(std::string(side));
    }
  }
}

void EnumPendingRenamesInWininitFile(SystemFiles& files, const std::string& wininitPath,
                                     const PendingRenameFunc& each) {
  try {
    TTextFileReader reader(files, wininitPath);
    EnumPendingRenamesInWininit(linesOf(reader), each);
  } catch (const EFileError&) {
    // What could be read has been given; the listing is a best effort.
  }
}

TMD5Digest PendingRenamesDigestOfWininitFile(SystemFiles& files, const std::string& wininitPath) {
  TMD5Context context;
  try {
    TFile file(files, wininitPath, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::ReadWrite);
    uint8_t buffer[4096];
    while (const uint32_t n = file.Read(buffer, sizeof buffer)) context.Update(buffer, n);
  } catch (const EFileError&) {
    // A missing or unreadable file contributes what was read of it.
  }
  return context.Final();
}

std::string WininitRenameLine(const std::string* destinationShortName, const std::string& sourceShortName) {
  return (destinationShortName != nullptr ? *destinationShortName : std::string("NUL")) + "=" + sourceShortName;
}

void RewriteWininit(const ReadLineFunc& nextLine, const WriteLineFunc& writeLine, std::string_view renameLine) {
  bool sawRename = false;
  bool inRename = false;
  std::optional<std::string> stoppingHeader;
  std::string line;
  while (nextLine(line)) {
    if (isSectionHeader(line)) {
      if (inRename) {
        stoppingHeader = line;
        break;
      }
      if (isRenameHeader(line)) sawRename = inRename = true;
    }
    writeLine(line);
  }
  if (!sawRename) writeLine("[rename]");
  writeLine(renameLine);
  if (stoppingHeader) {
    writeLine(*stoppingHeader);
    while (nextLine(line)) writeLine(line);
  }
}

void ScheduleRestartRenameInWininit(SystemFiles& files, const std::string& windowsDir, std::string_view renameLine) {
  const std::string wininit = AddPathSeparator(windowsDir) + "WININIT.INI";
  {
    // Created when missing, as the profile functions would.
    TFile create(files, wininit, FileCreateDisposition::OpenAlways, FileAccess::Read, FileSharing::ReadWrite);
  }
  const std::string newFile = MakeRandomTempName(files, false, windowsDir, ".tmp");
  bool createdNewFile = false;
  bool keepNewFile = false;
  try {
    {
      // Both closed before WININIT.INI is replaced.
      TTextFileReader reader(files, wininit);
      TTextFileWriter writer(files, newFile, FileCreateDisposition::CreateNew);
      createdNewFile = true;
      RewriteWininit(linesOf(reader), [&writer](std::string_view line) { writer.WriteLine(line); }, renameLine);
    }
    // A read-only WININIT.INI is not deleted; when this fails, so does that.
    files.SetAttributes(false, wininit, kFileAttributeArchive);
    if (!files.Delete(false, wininit)) RaiseFunctionFailed("DeleteFile", files.LastError());
    if (!files.Move(false, newFile, wininit)) {
      // WININIT.INI is gone: the new file is now the only copy of every
      // pending rename, so it stays for the user to rename by hand.
      keepNewFile = true;
      RaiseFunctionFailed("MoveFile", files.LastError());
    }
  } catch (...) {
    if (createdNewFile && !keepNewFile) files.Delete(false, newFile);
    throw;
  }
}

std::string MapSystemFolderPath(const std::string& path, const std::string& systemDir, const std::string& wow64Dir) {
  if (wow64Dir.empty() || systemDir.empty() || !StartsWithTextAscii(path, systemDir)) return path;
  if (path.size() > systemDir.size() && path[systemDir.size()] != '\\') return path;
  return wow64Dir + path.substr(systemDir.size());
}

namespace {
std::string wininitPath(SystemFiles& files) { return AddPathSeparator(files.WindowsFolder()) + "WININIT.INI"; }

// Each of the session manager's two values that can be read, with its type.
void forEachSessionManagerValue(SystemRegistry& registry,
                                const std::function<void(const std::vector<uint8_t>&, uint32_t)>& each) {
  RegKey key = 0;
  if (registry.OpenKey(TRegView::View32, kHKeyLocalMachine, kSessionManagerKey, kKeyQueryValue, key) != kRegSuccess) {
    return;
  }
  TRegKeyCloser closer(registry, key);
  for (const char* name : {kPendingRenamesValue, kPendingRenamesValue2}) {
    std::vector<uint8_t> bytes;
    uint32_t type = 0;
    if (registry.QueryValue(key, name, type, bytes) == kRegSuccess) each(bytes, type);
  }
}
}  // namespace

void ScheduleRestartRename(const TRestartRenameSystem& system, bool redirectionOff, const std::string& source,
                           const std::string* destination) {
  SystemFiles& files = system.files;
  std::string from = files.ExpandName(source);
  std::string to = destination != nullptr ? files.ExpandName(*destination) : std::string();
  if (system.isNT) {
    if (!redirectionOff) {
      from = MapSystemFolderPath(from, system.systemDir, system.wow64Dir);
      if (destination != nullptr) to = MapSystemFolderPath(to, system.systemDir, system.wow64Dir);
    }
    if (!files.MoveWithFlags(redirectionOff, from, destination != nullptr ? &to : nullptr,
                             kMoveFileDelayUntilReboot | kMoveFileReplaceExisting)) {
      RaiseFunctionFailed("MoveFileEx", files.LastError());
    }
    return;
  }
  const std::string sourceShort = files.ShortName(false, from);
  const std::string destinationShort = destination != nullptr ? files.ShortName(false, to) : std::string();
  ScheduleRestartRenameInWininit(files, files.WindowsFolder(),
                                 WininitRenameLine(destination != nullptr ? &destinationShort : nullptr, sourceShort));
}

void EnumPendingRenames(const TRestartRenameSystem& system, const PendingRenameFunc& each) {
  if (!system.isNT) {
    EnumPendingRenamesInWininitFile(system.files, wininitPath(system.files), each);
    return;
  }
  forEachSessionManagerValue(system.registry, [&](const std::vector<uint8_t>& bytes, uint32_t type) {
    if (type == kRegMultiSz) EnumPendingRenamesInMultiSz(bytes, each);
  });
}

TMD5Digest PendingRenamesDigest(const TRestartRenameSystem& system) {
  if (!system.isNT) return PendingRenamesDigestOfWininitFile(system.files, wininitPath(system.files));
  TMD5Context context;
  forEachSessionManagerValue(system.registry, [&](const std::vector<uint8_t>& bytes, uint32_t) {
    context.Update(bytes.data(), bytes.size());
  });
  return context.Final();
}

// The platform-free side of restart-time renames: reading the session
// manager's values and WININIT.INI, and rewriting WININIT.INI with one more
// [rename] line.
#include "setup/foundation/pending_renames.h"

#include <optional>

#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"
#include "setup/foundation/temp_files.h"

namespace {
// Trims what the profile functions trim: blanks and control characters.
std::string_view trimmed(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

bool isSectionHeader(std::string_view line) {
  const std::string_view t = trimmed(line);
  return !t.empty() && t.front() == '[';
}

bool isRenameHeader(std::string_view line) { return SameTextAscii(trimmed(line), "[rename]"); }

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
    const std::string_view t = trimmed(line);
    if (t.empty() || t.front() == ';') continue;
    if (t.front() == '[') {
      inRename = isRenameHeader(t);
      continue;
    }
    if (!inRename) continue;
    const size_t equals = t.find('=');
    if (equals == std::string_view::npos) continue;
    for (std::string_view side : {trimmed(t.substr(0, equals)), trimmed(t.substr(equals + 1))}) {
      if (!side.empty() && !SameTextAscii(side, "NUL")) each(std::string(side));
    }
  }
}

void EnumPendingRenamesInWininitFile(const std::string& wininitPath, const PendingRenameFunc& each) {
  try {
    TTextFileReader reader(wininitPath);
    EnumPendingRenamesInWininit(linesOf(reader), each);
  } catch (const EFileError&) {
    // What could be read has been given; the listing is a best effort.
  }
}

TMD5Digest PendingRenamesDigestOfWininitFile(const std::string& wininitPath) {
  TMD5Context context;
  try {
    TFile file(wininitPath, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::ReadWrite);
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

TWininitFileOps RealWininitFileOps() {
  return TWininitFileOps{
      [](const std::string& name, uint32_t attributes) { return SetFileAttributesRedir(false, name, attributes); },
      [](const std::string& file) { return DeleteFileRedir(false, file); },
      [](const std::string& from, const std::string& to) { return MoveFileRedir(false, from, to); },
  };
}

void ScheduleRestartRenameInWininit(const std::string& windowsDir, std::string_view renameLine,
                                    const TWininitFileOps& ops) {
  const std::string wininit = AddPathSeparator(windowsDir) + "WININIT.INI";
  {
    // Created when missing, as the profile functions would.
    TFile create(wininit, FileCreateDisposition::OpenAlways, FileAccess::Read, FileSharing::ReadWrite);
  }
  const std::string newFile = MakeRandomTempName(false, windowsDir, ".tmp");
  bool createdNewFile = false;
  bool keepNewFile = false;
  try {
    {
      // Both closed before WININIT.INI is replaced.
      TTextFileReader reader(wininit);
      TTextFileWriter writer(newFile, FileCreateDisposition::CreateNew);
      createdNewFile = true;
      RewriteWininit(linesOf(reader), [&writer](std::string_view line) { writer.WriteLine(line); }, renameLine);
    }
    ops.setAttributes(wininit, kFileAttributeArchive);
    if (!ops.deleteFile(wininit)) RaiseFunctionFailed("DeleteFile", LastErrorCode());
    if (!ops.moveFile(newFile, wininit)) {
      // WININIT.INI is gone: the new file is now the only copy of every
      // pending rename, so it stays for the user to rename by hand.
      keepNewFile = true;
      RaiseFunctionFailed("MoveFile", LastErrorCode());
    }
  } catch (...) {
    if (createdNewFile && !keepNewFile) {
      const uint32_t code = LastErrorCode();
      DeleteFileRedir(false, newFile);
      SetLastErrorCode(code);
    }
    throw;
  }
}

std::string MapSystemFolderPath(const std::string& path, const std::string& systemDir, const std::string& wow64Dir) {
  if (wow64Dir.empty() || systemDir.empty() || !StartsWithTextAscii(path, systemDir)) return path;
  if (path.size() > systemDir.size() && path[systemDir.size()] != '\\') return path;
  return wow64Dir + path.substr(systemDir.size());
}

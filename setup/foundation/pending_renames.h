// Renames and deletions carried out by the system at the next restart: NT
// keeps them in the session manager's PendingFileRenameOperations values, the
// 9x platforms in the [rename] section of WININIT.INI. Scheduling, listing and
// fingerprinting them, and the system-folder mapping they need.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "setup/foundation/md5.h"
#include "setup/foundation/system_files.h"
#include "setup/foundation/system_registry.h"

using PendingRenameFunc = std::function<void(const std::string& path)>;
// Gives the next line without its line end; false when there is none.
using ReadLineFunc = std::function<bool(std::string& line)>;
using WriteLineFunc = std::function<void(std::string_view line)>;

inline constexpr char kSessionManagerKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
inline constexpr char kPendingRenamesValue[] = "PendingFileRenameOperations";
inline constexpr char kPendingRenamesValue2[] = "PendingFileRenameOperations2";

// Every path in a REG_MULTI_SZ value of the session manager: each string less
// one leading "!" and then a "\??\" prefix; empty strings (the destination of a
// deletion) and strings without the prefix give nothing.
void EnumPendingRenamesInMultiSz(std::span<const uint8_t> value, const PendingRenameFunc& each);
// Both sides of every "a=b" line of the [rename] section (any case), each
// unless empty or "NUL"; empty lines and ";" comments are skipped.
void EnumPendingRenamesInWininit(const ReadLineFunc& nextLine, const PendingRenameFunc& each);
// The same over a file; a missing or unreadable file ends the listing quietly.
void EnumPendingRenamesInWininitFile(SystemFiles& files, const std::string& wininitPath, const PendingRenameFunc& each);
// MD5 of the whole file read in 4096-byte pieces; a missing file gives the
// digest of nothing.
TMD5Digest PendingRenamesDigestOfWininitFile(SystemFiles& files, const std::string& wininitPath);

// "destination=source" with short names, "NUL" as the destination of a deletion.
std::string WininitRenameLine(const std::string* destinationShortName, const std::string& sourceShortName);
// Copies WININIT.INI's lines, adding renameLine at the end of the [rename]
// section (made at the end when there is none); every line is written with
// CR LF.
void RewriteWininit(const ReadLineFunc& nextLine, const WriteLineFunc& writeLine, std::string_view renameLine);

// Rewrites windowsDir\WININIT.INI (created when missing) through a new
// temporary file in windowsDir that then replaces it. Failures raise
// ErrorFunctionFailed ("DeleteFile", "MoveFile") or the file error; the new
// file is deleted unless it already holds the only copy of the pending renames.
void ScheduleRestartRenameInWininit(SystemFiles& files, const std::string& windowsDir, std::string_view renameLine);

// The path with a leading system folder (itself or followed by a backslash,
// any case) replaced by wow64Dir; unchanged when wow64Dir is empty.
std::string MapSystemFolderPath(const std::string& path, const std::string& systemDir, const std::string& wow64Dir);

// --- Over the facets -------------------------------------------------------

// Where this system keeps its pending renames and how it sees the system
// folder. It carries out restart-time renames without a 32-bit process's
// view, so such a process's system-folder paths go to it as wow64Dir paths.
struct TRestartRenameSystem {
  SystemFiles& files;
  SystemRegistry& registry;
  bool isNT = true;       // the session manager's values; else WININIT.INI
  std::string systemDir;  // the system folder this process sees
  std::string wow64Dir;   // what it is to the system; empty when the same
};

// destination null: delete the source at the next restart. Raises
// ErrorFunctionFailed ("MoveFileEx") or the WININIT.INI failures.
void ScheduleRestartRename(const TRestartRenameSystem& system, bool redirectionOff, const std::string& source,
                           const std::string* destination);
void EnumPendingRenames(const TRestartRenameSystem& system, const PendingRenameFunc& each);
TMD5Digest PendingRenamesDigest(const TRestartRenameSystem& system);

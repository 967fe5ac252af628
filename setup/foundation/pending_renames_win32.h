// Restart-time renames on this Windows system: the facets' functions of
// pending_renames.h over the real facets, with the platform's answers to
// where the renames are kept and how the system folder is seen.
#pragma once

#include <string>

#include "setup/foundation/pending_renames.h"

TRestartRenameSystem RealRestartRenameSystem();

// A 32-bit process's "system32" path as the system sees it: its SysWOW64 path.
std::string MapSystemFolder(const std::string& path);

// destination null: delete the source at the next restart. Raises
// ErrorFunctionFailed ("MoveFileEx") or the WININIT.INI failures.
void ScheduleRestartRename(bool redirectionOff, const std::string& source, const std::string* destination);

void EnumPendingRenames(const PendingRenameFunc& each);
TMD5Digest PendingRenamesDigest();

// The Windows-only file operations beside file_ops.h: the system folders,
// the folder of a Windows path, short names and version resources.
#pragma once

#include <cstdint>
#include <string>

#include "setup/foundation/file_ops.h"

// The Windows and system folders without a trailing backslash; empty when
// the system cannot tell.
std::string GetWinDir();
std::string GetSystemDir();
// The folder of a path: "C:\dir\file.dll" gives "C:\dir", "C:\file.dll"
// gives "C:\".
std::string ExtractFileDir(const std::string& fileName);

// The short (8.3) form of a path; the path unchanged when the system has none
// or the call fails.
std::string GetShortNameRedir(bool redirectionOff, const std::string& name);
// The fixed version numbers of a file's version resource.
bool GetVersionNumbersRedir(bool redirectionOff, const std::string& file, uint32_t& versionMS,
                            uint32_t& versionLS);

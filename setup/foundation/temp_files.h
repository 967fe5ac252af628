// Temporary folders and names.
#pragma once

#include <string>

// The user's temporary folder with a trailing backslash: TMP, TEMP, then on NT
// USERPROFILE, whichever names an existing folder; else the Windows folder.
std::string GetTempDir();

// Temporary folders and names: the user's temporary folder, unused names in a
// folder (random "zs-" or sequential "_zu" names of 5 base-32 digits) and new
// temporary folders.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "setup/foundation/system_files.h"
#include "setup/foundation/system_processes.h"

// The user's temporary folder with a trailing backslash: TMP, TEMP, then on NT
// USERPROFILE, whichever names an existing folder; else the Windows folder.
std::string GetTempDir();
// The same Windows rules asked of the facets given; empty when the system
// does not even name its Windows folder.
std::string GetTempDirOf(SystemFiles& files, SystemProcesses& processes, bool isNT);

// Numbers of the names are below this; they are written as 5 base-32 digits.
inline constexpr uint32_t kTempNumberLimit = 0x2000000;
// Exactly 5 digits of "0123456789ABCDEFGHIJKLMNOPQRSTUV", most significant first.
std::string Base32Digits(uint32_t value);

// Tries start+1, start+2, ... (wrapping to 0 after 0x1FFFFFF) until `take`
// accepts one and returns it. Coming back to the start raises
// ErrorTooManyFilesInDir with the folder.
uint32_t SearchTempNumber(uint32_t start, const std::string& folder, const std::function<bool(uint32_t)>& take);

// The names below are looked up, and created, through the files facet given.
// folder + "zs-" + 5 digits + extension, neither a file nor a folder there.
std::string MakeRandomTempName(SystemFiles& files, bool redirectionOff, const std::string& folder,
                               const std::string& extension);
// The same in the folder of path, for a file that is to take path's place by
// a rename within one volume; a path without a folder gets a name in the
// current folder, a drive-relative one ("C:out") in that drive's current one.
std::string MakeRandomTempNameBeside(SystemFiles& files, bool redirectionOff, const std::string& path,
                                     const std::string& extension);
// folder + "_zu" + 5 digits + ".tmp" from a fixed start ("_zu14D2N.tmp" first):
// a free name, or an existing file that could be opened and was emptied
// (existed is then true). Folders are passed over.
std::string MakeSequentialTempName(SystemFiles& files, const std::string& folder, bool& existed);

// A new folder under the temporary folder (or under parent), without a
// trailing separator. A failure other than "already exists" raises
// LastErrorMessage with ErrorCreatingDir.
std::string CreateTempDir(SystemFiles& files);
std::string CreateTempDirIn(SystemFiles& files, const std::string& parent);
